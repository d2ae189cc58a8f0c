#include "app/ProgramEntry.h"

#include <cstdio>
#include <string>

#include "app/Display.h"
#include "app/GameApp.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Process.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Window.h"
#include "sound/CDAudio.h"
#include "sound/ZemvaraSoundManager.h"

namespace {

// Each set once and never cleared.
bool gFatalExitCalled = false;
bool gRendererFailed = false;

// The current folder as this system spells it, for messages.
std::string CurrentFolderShown()
{
    char folder[4096] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? ResolvePath(folder) : std::string(".");
}

} // namespace

bool IsAlreadyRunning(HANDLE* handle)
{
    HANDLE marker = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, kProductName);
    const DWORD error = GetLastError();
    if (handle != nullptr)
        *handle = marker;
    return marker != nullptr && error == ERROR_ALREADY_EXISTS;
}

void ShowWarningBox(const char* text)
{
    // A full-screen display mode is left before the box shows.
    if (gRenderer.mReady)
        ReleaseRenderer();
    if (text == nullptr)
        return;
    MessageBoxA(nullptr, text, kProductName, MB_ICONWARNING);
}

void FatalExit(const char* text)
{
    if (gFatalExitCalled)
        return;
    gFatalExitCalled = true;
    ShowWarningBox(text);
    // A start that cannot go on is a failure, whatever the box said.
    ExitProcess(1);
}

void QuitOnRendererFailure()
{
    if (gRendererFailed)
        return;
    ReleaseRenderer();
    gRendererFailed = true;
    PostQuitMessage(0);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The renderer sees every message first.
    bool handled = false;
    LRESULT result = 0;
    if (!gRenderer.HandleWindowMessage(&handled, &result, window, message, wParam, lParam)) {
        QuitOnRendererFailure();
        return 0;
    }
    if (handled)
        return result;

    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case MM_MCINOTIFY: {
        CDAudio* player = gGameApp->mSoundManager != nullptr ? gGameApp->mSoundManager->GetCDAudio() : nullptr;
        if (player != nullptr && wParam == MCI_NOTIFY_SUCCESSFUL &&
            static_cast<MCIDEVICEID>(lParam) == player->GetDeviceId())
            player->OnTrackEnd();
        return 0;
    }
    default:
        break;
    }
    if (gGameApp->HandleWindowMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

int WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR commandLine, int showCommand)
{
    // Without a display the program would run unseen and never end by itself.
    const std::string noDisplay = GetMissingDisplayText();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProductName, noDisplay.c_str());
        return 1;
    }

    HANDLE marker = nullptr;
    if (IsAlreadyRunning(&marker)) {
        std::fprintf(stderr, "%s: another copy is running already.\n", kProductName);
        return 1;
    }
    // A copy with a run-time folder of its own passes the marker; the
    // install folder's files (the log, the options) must still have one
    // writer. A folder that cannot hold the lock is used unlocked.
    HANDLE folderLock = CreateFolderLock(".");
    if (folderLock != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "%s: another copy is running already in the folder %s.\n", kProductName,
                     CurrentFolderShown().c_str());
        CloseHandle(folderLock);
        CloseHandle(marker);
        return 1;
    }

    gLogStream.Open("Debug.txt");

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = kWindowClassRecordSize32;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, kProductName);
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kProductName;
    windowClass.hIconSm =
        static_cast<HICON>(static_cast<void*>(LoadImageA(instance, kProductName, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    if (RegisterClassExA(&windowClass) == 0) {
        gLogStream << "RegisterClassEx() failed."
                   << "\n";
        gLogStream.Flush();
        return 1;
    }

    if (!gGameApp->Initialize(instance, commandLine, showCommand)) {
        const char* text = gGameApp->mErrorTexts[0];
        if (text != nullptr) {
            std::string shown = text;
            const std::string& problem = gGameApp->mStartUpProblem;
            if (!problem.empty())
                shown += (shown.empty() ? "" : "\n") + problem;
            ShowWarningBox(shown.c_str());
        }
        // What was built is taken down now, while the log is still open,
        // rather than by the application object's destructor at exit.
        gGameApp->Shutdown();
        return 1;
    }

    while (gGameApp->mState != kStateQuit) {
        gGameApp->Update();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (message.message == WM_QUIT) {
                gGameApp->SetState(kStateQuit);
                break;
            }
        }
        // With no frame to present (no display yet, a minimised one, or no
        // screen at all) the turn would only spin.
        if (gGameApp->mState != kStateQuit &&
            (gGameApp->mDisplay == nullptr || gGameApp->mMinimized || IsHeadlessWindowing()))
            Sleep(kIdleTurnMilliseconds);
    }

    gGameApp->Shutdown();
    if (folderLock != nullptr)
        CloseHandle(folderLock);
    return CloseHandle(marker) ? 0 : 1;
}
