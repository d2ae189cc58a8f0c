// The trace function: every failed per-frame renderer or surface call hands
// it a short text and the DirectX result. The application installs its own
// (which records nothing); tests install a recorder. Without one the calls
// are dropped.
#pragma once

#include "platform/win32/WinTypes.h"

using RendererTraceFunction = void (*)(const char* text, HRESULT result);

void SetRendererTraceFunction(RendererTraceFunction function);
void RendererTrace(const char* text, HRESULT result);
