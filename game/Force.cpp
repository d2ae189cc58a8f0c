#include "game/Force.h"

#include "app/GameApp.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"

Force::Force(const char* name, bool computer)
    : mPlatoons(1), mName(name), mIndex(0), mSide(0), mTeam(kNoTeam), mAnnouncerActive(false), mComputer(computer),
      mResult(kUndecided), mCollectedPlatoons(0), mSelectedPlatoon(kNoObjectId), mCommanderEffects(true),
      mBudgetPercent(-1), mReselectTimer(0.0f), mPointsSpent(0), mSupportLevel(0), mSetupLocked(true)
{
}

Force::~Force()
{
    ClearLossesAndKills();
}

void Force::SetIndex(int index)
{
    mIndex = index;
}

void Force::ClearLossesAndKills()
{
    for (DynamicArray<KillRecord*>* records : {&mLosses, &mKills}) {
        for (KillRecord* record : *records)
            delete record;
        records->Resize(0);
    }
}

int Force::HandleMessage(int number, MessageArg* a1, MessageArg*)
{
    switch (number) {
    case kMsgForceResult:
        OnForceResult(a1);
        return 0;
    default:
        return 0;
    }
}

void Force::OnForceResult(MessageArg* a1)
{
    if (a1 == nullptr || a1->GetType() != kArgInt)
        return;
    // A decided result is never replaced by another decided one.
    const int32_t result = a1->GetInt();
    if (mResult == kUndecided || result == kUndecided)
        mResult = result;
}

Unit* Force::GetSelectedPlatoon() const
{
    if (mSelectedPlatoon == kNoObjectId || gGameApp == nullptr || gGameApp->mObjectManager == nullptr)
        return nullptr;
    return gGameApp->mObjectManager->FindUnit(mSelectedPlatoon);
}
