/*
 * Keeps one trace function in an atomic pointer, which each trace loads once, so test and call use
 * the same value.
 */
#include "common/renderer/RendererTrace.h"

#include <atomic>

namespace {
std::atomic<RendererTraceFunction> gTraceFunction{nullptr};
}

void SetRendererTraceFunction(RendererTraceFunction function)
{
    gTraceFunction.store(function);
}

void RendererTrace(const char* text, HRESULT result)
{
    if (RendererTraceFunction function = gTraceFunction.load())
        function(text, result);
}
