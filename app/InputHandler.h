// The base of the input handlers: the table that binds key combinations to
// command numbers, the dispatch of a key event through it, the answer to the
// in-game message box and the defaults of every mouse operation. There is
// one current handler, owned by the application and replaced on every
// change of state.
#pragma once

#include <cstdint>
#include <map>

#include "app/KeyEvent.h"

class InputHandler
{
public:
    InputHandler();
    virtual ~InputHandler();

    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    virtual bool Initialize() = 0;
    virtual bool AddDefaultBindings();
    // Looks the event up and runs its command; false when it is not bound.
    virtual bool HandleKey(const KeyEvent& key);
    // x and y are client pixels; button 1 left, 2 right, 4 middle.
    virtual bool MouseMove(int x, int y, bool shift, bool control, bool alt);
    virtual bool MouseDown(int x, int y, int button, bool shift, bool control, bool alt);
    virtual bool MouseUp(int x, int y, int button, bool shift, bool control, bool alt);
    // Only the left button's double click arrives, with the message 515.
    virtual bool DoubleClick(int x, int y, int message, bool shift, bool control, bool alt);
    virtual void GetAnchorPosition(float& x, float& y);
    virtual void GetMousePosition(float& x, float& y);
    virtual bool IsDragging();
    // The battle calls it once a frame.
    virtual void Poll();
    virtual void HandleCommand(int command) = 0;

    // Adds key -> command. An existing binding of the key stays (false)
    // unless replace is set.
    bool AddBinding(int command, const KeyEvent& key, bool replace);
    // The in-game message box's answer: true for its OK buttons.
    void AnswerDialog(bool yes);
    // The player gives the battle up (the answer to status 3): the local
    // force is defeated, or on the host every force.
    void LeaveBattle();
    // Shuts the application's network session down, when there is one.
    void ShutDownSession();

    // The key is down now (bit 7 of GetKeyState).
    static bool IsShiftDown();
    static bool IsControlDown();
    static bool IsAltDown();

    bool mInitialized;
    std::map<KeyEvent, int32_t> mBindings;
    // The pending question of a lost network connection (the network layer
    // sets it too); the multiplayer screens answer it with screen 5.
    static constexpr int32_t kNetworkFailureQuestion = 5;
    // What the message box that is open now asks (set by whoever opens it).
    int32_t mFrontEndStatus;
};
