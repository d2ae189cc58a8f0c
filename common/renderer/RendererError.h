// The error the renderer's set-up steps throw, the two log lines that the
// catching entry points write for it, and the English text of a DirectX
// result.
#pragma once

#include "platform/win32/WinTypes.h"

class RendererError
{
public:
    RendererError(int line, const char* step, const char* file, HRESULT result)
        : mLine(line), mStep(step), mFile(file), mResult(result)
    {
    }
    ~RendererError()
    {
        mStep = nullptr;
        mFile = nullptr;
    }
    RendererError(const RendererError&) = default;
    RendererError& operator=(const RendererError&) = default;

    int32_t mLine;
    const char* mStep;   // static text
    const char* mFile;   // static text
    HRESULT mResult;     // 0 when no DirectX call failed
};

// Builds the error and throws it.
[[noreturn]] void ThrowRendererError(int line, const char* file, const char* step, HRESULT result);

// Throws from the calling line of the calling file.
#define THROW_RENDERER_ERROR(step, result) ThrowRendererError(__LINE__, __FILE__, (step), (result))

// The two log lines of a caught error: prefix, step, " in file ", file,
// " at line ", line; then "  Error = " and the result's text in quotes.
void LogRendererError(const char* prefix, const RendererError& error);

// English text of a DirectX result (static text); "Unrecognized error value."
// for a result not in the table.
const char* DirectXErrorText(HRESULT result);
