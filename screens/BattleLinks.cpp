/*
 * Gives the battle panels one place to reach the arbiter, the router, the input handler and the
 * drag state, and tests picture pixels against a transparent colour. Each lookup is made afresh on
 * every call, so a panel sees the present state and must be ready for null.
 */
#include "screens/BattleLinks.h"

#include <cstdint>
#include <cstring>

#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "common/renderer/Surface.h"
#include "game/Arbiter.h"
#include "game/RulesEngine.h"
#include "platform/ddraw/DDraw.h"
#include "ui/VUIManager.h"
#include "world/WorldAccess.h"

namespace battle {

Unit* ShownPlatoon()
{
    return WorldArbiter() != nullptr ? WorldArbiter()->mSelectedPlatoon : nullptr;
}

Router* TheRouter()
{
    return WorldArbiter() != nullptr ? WorldArbiter()->GetRouter() : nullptr;
}

GameInputHandler* BattleInput()
{
    // The application's handler may be of another kind, in which case the cast gives null and
    // callers skip their tool-tip work.
    return gGameApp != nullptr ? dynamic_cast<GameInputHandler*>(gGameApp->mInputHandler) : nullptr;
}

bool SomethingDragged()
{
    const VUIManager* manager = VUIManager::Current();
    return manager != nullptr && manager->GetRoleComponent(VUIManager::kRoleDrag) != nullptr;
}

bool IsOpaquePixel(Surface& picture, int x, int y, int red, int green, int blue)
{
    void* bits = nullptr;
    DDSURFACEDESC desc;
    if (!picture.Lock(&bits, &desc))
        return true;
    // The lock succeeded even though it gave no memory, so it must be released before leaving.
    if (bits == nullptr) {
        picture.Unlock();
        return true;
    }
    // The colour is converted to the surface's own pixel format, so raw pixel values can be
    // compared.
    const uint32_t key = picture.ColorToValue(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                              static_cast<uint8_t>(blue), 0);
    const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount) / 8;
    bool opaque = true;
    // A point outside the picture is not read and keeps the opaque default, as does a depth other
    // than 16 or 32 bits.
    if (x >= 0 && y >= 0 && x < static_cast<int>(desc.dwWidth) && y < static_cast<int>(desc.dwHeight)) {
        // Rows are stepped by the surface's pitch, which may be wider than the visible pixels.
        const uint8_t* row = static_cast<const uint8_t*>(bits) + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
        if (bytes == 2) {
            uint16_t pixel;
            // Copying the bytes avoids reading a wider type through a byte pointer.
            std::memcpy(&pixel, row + x * 2, 2);
            opaque = pixel != static_cast<uint16_t>(key & 0xFFFF);
        } else if (bytes == 4) {
            uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            // The top byte holds no colour and is masked out: 0xFF102030 matches a key of
            // 0x00102030.
            opaque = (pixel & 0xFFFFFF) != (key & 0xFFFFFF);
        }
    }
    picture.Unlock();
    return opaque;
}

} // namespace battle
