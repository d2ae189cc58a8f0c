// The first tab of a networked game's planning (screen 17): the mission's
// name, the game's time limit, the whole battlefield's map behind the
// controls and up to three objectives of the local force, each behind its
// own button. The player declares readiness here as on the other two tabs
// and watches the set-up countdown.
#pragma once

#include "core/String.h"
#include "screens/ProcessContainer.h"

#include <cstdint>

class Force;
class Objective;
class VButton;
class VTextBtnBox;

class MPGameInfo : public ProcessContainer
{
  public:
    static constexpr int kShownObjectives = 3;

    MPGameInfo();
    ~MPGameInfo() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    // The base handling, then always consumed (the planning tabs share it).
    bool OnKeyDown(const UIMessage& msg) override;
    void Draw(Surface* target) override;
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void Process(float dt) override;

    void LoadObjectives();
    void ShowObjective(int index);

    // "%02d:%02d:%02d" of the game time limit (hours as wide as needed)
    // when networked with the limit on, else "--:--:--".
    static String GameTimeLimitText();

    Force* mPlayerForce = nullptr;
    Objective* mObjectives[kShownObjectives] = {};
    VButton* mObjectiveButtons[kShownObjectives] = {};
    VTextBtnBox* mObjectiveText = nullptr;
    VButton* mReadyBtn = nullptr;
    VButton* mQuitBtn = nullptr;
    VComponent* mMapText = nullptr;
    VComponent* mGameTimeLimitText = nullptr;
    VComponent* mChat = nullptr;
    VComponent* mTimeLeftTimeText = nullptr;

  private:
    bool OnPressed(const VComponent* sender);
};
