// Input of the movie states: Escape, Space, Enter or the release of any
// mouse button stops the movie; the application's per-frame step then ends
// the movie state.
#pragma once

#include "app/InputHandler.h"

class MovieInputHandler : public InputHandler
{
public:
    bool Initialize() override;
    bool MouseUp(int x, int y, int button, bool shift, bool control, bool alt) override;
    void HandleCommand(int command) override;
};
