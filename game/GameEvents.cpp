#include "game/GameEvents.h"

#include "app/GameApp.h"

GameEvents& TheGameEvents()
{
    // Holds nothing: every answer is the base's.
    static GameEvents silent;
    if (gGameApp != nullptr && gGameApp->mEvents != nullptr)
        return *gGameApp->mEvents;
    return silent;
}
