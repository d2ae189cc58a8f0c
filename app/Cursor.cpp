/*
 * Draws the mouse pointer as an image on the back buffer and keeps track of which kind is current.
 * The constructor loads one image per kind; SetKind chooses among them, and Update drops a command
 * pointer whose order is no longer armed. Draw places the image by its hot spot, replacing it with
 * an arrow at the window's border or the default under a dialog. In the front end it first saves
 * the pixels it will cover, and RestoreBackground puts them back before the next Draw. Two save
 * surfaces serve the two buffers of a flipping display.
 */
#include "app/Cursor.h"

#include <algorithm>
#include <cstring>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "platform/win32/TimeFunctions.h"
#include "platform/win32/Window.h"
#include "screens/UIManager.h"

// Indexed by cursor kind, so the rows must stay in the order of the kind constants. The numbers
// are the hot spot, the pixel of the image that lies on the mouse position.
const Cursor::KindInfo Cursor::kKinds[kKindCount] = {
    {"CursorDefault.bmp", 0, 0},
    {"Cursor-LeftBump.BMP", 0, 12},
    {"Cursor-RightBump.BMP", 24, 12},
    {"Cursor-UpBump.BMP", 12, 0},
    {"Cursor-DownBump.BMP", 12, 24},
    {"Cursor-UpperLeftBump.BMP", 0, 0},
    {"Cursor-UpperRightBump.BMP", 24, 0},
    {"Cursor-LowerLeftBump.BMP", 0, 24},
    {"Cursor-LowerRightBump.BMP", 24, 24},
    {"CursorTarget.bmp", 8, 8},
    {"CursorMove.bmp", 8, 8},
    {"CursorPatrol.bmp", 8, 8},
    {"CursorArtillery.BMP", 12, 12},
    {"CursorBridge.BMP", 12, 12},
    {"CursorMine.BMP", 12, 12},
    {"CursorAirStrike.BMP", 12, 12},
    {"Pointer-IconGrab.bmp", 5, 5},
    {"Pointer-IconGrab-Y.bmp", 5, 5},
    {"TacticleCursor-A.BMP", 12, 12},
    {"TacticleCursorFriendly-A.BMP", 12, 12},
    {"IllegalCursor-A.BMP", 12, 12},
};

namespace {

// The arrow by vertical zone, then horizontal zone (0 at or beyond the
// left/top border, 1 inside, 2 at or beyond the right/bottom border).
constexpr int kEdgeArrows[3][3] = {
    {kCursorUpperLeftBump, kCursorUpBump, kCursorUpperRightBump},
    {kCursorLeftBump, kCursorDefault, kCursorRightBump},
    {kCursorLowerLeftBump, kCursorDownBump, kCursorLowerRightBump},
};

// The full-screen, hardware-drawn display flips between two buffers.
bool FlipsBuffers()
{
    const Display* display = AppDisplay();
    return display != nullptr && display->mFullScreen && !display->mSoftware;
}

// Cuts the destination rectangle to the target and the source rectangle to
// the image, keeping both the same size; false when nothing is left.
bool ClipBlit(RECT& source, RECT& dest, int targetWidth, int targetHeight, int imageWidth, int imageHeight)
{
    // Cuts the first span to low..high and moves the second by the same amount. A destination
    // starting at -5 with a source starting at 0 becomes 0 and 5.
    auto cut = [](LONG& a0, LONG& a1, LONG& b0, LONG& b1, LONG low, LONG high) {
        if (a0 < low) {
            b0 += low - a0;
            a0 = low;
        }
        if (a1 > high) {
            b1 -= a1 - high;
            a1 = high;
        }
    };
    cut(dest.left, dest.right, source.left, source.right, 0, targetWidth);
    cut(dest.top, dest.bottom, source.top, source.bottom, 0, targetHeight);
    // The same cut with the roles exchanged: where the source leaves the image, the destination
    // shrinks with it.
    cut(source.left, source.right, dest.left, dest.right, 0, imageWidth);
    cut(source.top, source.bottom, dest.top, dest.bottom, 0, imageHeight);
    // Equal cuts keep any difference in size the caller passed in, so the smaller size is taken
    // for both, measured from the top left corner.
    const LONG width = std::min(dest.right - dest.left, source.right - source.left);
    const LONG height = std::min(dest.bottom - dest.top, source.bottom - source.top);
    if (width <= 0 || height <= 0)
        return false;
    dest.right = dest.left + width;
    source.right = source.left + width;
    dest.bottom = dest.top + height;
    source.bottom = source.top + height;
    return true;
}

} // namespace

Cursor::Cursor()
    : mImage(nullptr), mSaveSurfaces{nullptr, nullptr}, mSaveValid{false, false}, mSaveX{0, 0}, mSaveY{0, 0},
      mSaveWidth{0, 0}, mSaveHeight{0, 0}, mSaveIndex(0), mImages{}, mEdgeMode(false), mKind(kCursorDefault),
      mNextFrameTime(0), mFrame(0), mFrameInterval(100)
{
    // A kind whose file could not be read keeps a null image, and Draw then shows nothing for it.
    for (int kind = 0; kind < kKindCount; ++kind) {
        Surface* image = gRenderer.LoadBitmapSurface(kKinds[kind].mFileName, 0);
        // The cache keeps an empty surface for a file it could not read.
        if (image != nullptr && image->mSurface == nullptr)
            image = nullptr;
        // Magenta marks the pixels that are not drawn.
        if (image != nullptr)
            image->SetTransparentColor(255, 0, 255, 255);
        mImages[kind] = image;
    }
    mImage = mImages[kCursorDefault];
    CreateSaveSurfaces();
}

// Only the save surfaces are deleted; the images come from the renderer's cache and are left to
// it.
Cursor::~Cursor()
{
    ReleaseSaveSurfaces();
}

// Can be called again to make the surfaces anew: old ones are deleted and their saved contents
// forgotten. A surface that cannot be created stays null, which saving and restoring both check.
void Cursor::CreateSaveSurfaces()
{
    for (int i = 0; i < 2; ++i) {
        delete mSaveSurfaces[i];
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = kSaveWidth;
        desc.dwHeight = kSaveHeight;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        mSaveSurfaces[i] = new Surface;
        if (FAILED(gRenderer.CreateSurface(&desc, *mSaveSurfaces[i]))) {
            delete mSaveSurfaces[i];
            mSaveSurfaces[i] = nullptr;
        }
        mSaveValid[i] = false;
    }
    mSaveIndex = 0;
}

void Cursor::ReleaseSaveSurfaces()
{
    for (int i = 0; i < 2; ++i) {
        delete mSaveSurfaces[i];
        mSaveSurfaces[i] = nullptr;
        mSaveValid[i] = false;
    }
}

// An unknown kind is ignored and the current one stays. mKind and mImage must change together,
// since Draw takes the hot spot from one and the pixels from the other.
void Cursor::SetKind(int kind)
{
    if (kind < 0 || kind >= kKindCount)
        return;
    mKind = kind;
    mImage = mImages[kind];
}

// Both tests are inclusive ranges, so a kind inserted between these constants becomes animated too
// and its image must then hold kAnimationFrames frames.
bool Cursor::IsAnimatedKind(int kind)
{
    return (kind >= kCursorArtillery && kind <= kCursorAirStrike) ||
           (kind >= kCursorEnemyPlatoon && kind <= kCursorIllegal);
}

bool Cursor::IsHoverKind(int kind)
{
    return kind == kCursorDefault || kind == kCursorEnemyPlatoon || kind == kCursorFriendlyPlatoon;
}

bool Cursor::IsCommandKind(int kind)
{
    return (kind >= kCursorMove && kind <= kCursorAirStrike) || kind == kCursorIllegal;
}

// Returns true only when the image was blitted. Position, kind and image are worked out in local
// variables, so a dialog or a border arrow changes this frame's picture and leaves mKind alone.
bool Cursor::Draw(HWND window, Surface* target)
{
    if (mImage == nullptr || target == nullptr)
        return false;
    POINT mouse{0, 0};
    if (!GetCursorPos(&mouse) || !ScreenToClient(window, &mouse))
        return false;

    const int width = target->mWidth;
    const int height = target->mHeight;
    if (width <= 0 || height <= 0)
        return false;

    int kind = mKind;
    Surface* image = mImage;
    UIManager* ui = AppUIManager();
    const bool dialog = ui != nullptr && ui->IsDialogOpen();
    if (dialog) {
        kind = kCursorDefault;
        image = mImages[kCursorDefault];
    }

    int x = mouse.x;
    int y = mouse.y;
    int horizontal = 1;
    int vertical = 1;
    // Clamps the mouse to the target and notes the zone. With a width of 640, x of 639 or more
    // becomes 639 in zone 2, and x of 0 or less becomes 0 in zone 0.
    if (x <= 0) {
        x = 0;
        horizontal = 0;
    } else if (x >= width - 1) {
        x = width - 1;
        horizontal = 2;
    }
    if (y <= 0) {
        y = 0;
        vertical = 0;
    } else if (y >= height - 1) {
        y = height - 1;
        vertical = 2;
    }

    const Display* display = AppDisplay();
    // In full screen the system's pointer is set back to the clamped position, so it does not run
    // on past the right or bottom border.
    if (display != nullptr && display->mFullScreen && (horizontal == 2 || vertical == 2)) {
        POINT screen{x, y};
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
    }

    // No arrows while something is being dragged: the pointer keeps its own kind at the border.
    const bool dragging = ui != nullptr && ui->GetRoleComponent(VUIManager::kRoleDrag) != nullptr;
    const bool edges = !dialog && mEdgeMode && !dragging;
    bool arrow = false;
    if (edges && kEdgeArrows[vertical][horizontal] != kCursorDefault) {
        kind = kEdgeArrows[vertical][horizontal];
        image = mImages[kind];
        arrow = true;
    }
    if (image == nullptr)
        return false;

    // With the mouse at 100, 100 and a hot spot of 12, 12 the image starts at 88, 88.
    x -= kKinds[kind].mHotSpotX;
    y -= kKinds[kind].mHotSpotY;

    // Frames are stacked from top to bottom in one image, so a frame's height is a fraction of the
    // image's. Arrows and the dialog's default pointer are single pictures.
    const bool animated = IsAnimatedKind(mKind) && !arrow && !dialog;
    const int frameHeight = animated ? image->mHeight / kAnimationFrames : image->mHeight;

    // A part beyond the left or top border is skipped in the source: x = -5 gives a destination
    // from 0 and a source from 5.
    RECT dest{std::max(x, 0), std::max(y, 0), x + image->mWidth, y + frameHeight};
    RECT source{x < 0 ? -x : 0, y < 0 ? -y : 0, image->mWidth, frameHeight};
    if (dest.right >= width) {
        dest.right = width;
        source.right = width - x;
    }
    if (dest.bottom > height) {
        dest.bottom = height;
        source.bottom = height - y;
    }
    // At the right and bottom borders the arrow is moved fully into view: 24 pixels wide on a 640
    // target, it covers 616 to 640. The whole image height is right here because each border zone
    // has an arrow, which is not animated.
    if (edges) {
        if (horizontal == 2) {
            dest.left = width - image->mWidth;
            dest.right = width;
            source.right = image->mWidth;
        }
        if (vertical == 2) {
            dest.top = height - image->mHeight;
            dest.bottom = height;
            source.bottom = image->mHeight;
        }
    }

    // Must come before the blit below, or the pointer itself would be saved as background.
    if (gGameApp != nullptr && gGameApp->mState == kStateShell)
        SaveBackground(target, dest.left, dest.top);
    if (animated)
        AdvanceFrame(source, frameHeight);

    // Never outside the back buffer, whatever the hot spot and the image
    // size make of the rectangles.
    if (!ClipBlit(source, dest, width, height, image->mWidth, image->mHeight))
        return false;
    return image->BlitFromRectToRect(&source, target, &dest, 0);
}

void Cursor::AdvanceFrame(RECT& source, int frameHeight)
{
    // For example, with the next time at 0xFFFFFFF0 and now at 5 the difference is 21, so the
    // frame advances although now is the smaller number.
    const uint32_t now = timeGetTime();
    // The millisecond counter wraps; the difference decides.
    if (static_cast<int32_t>(now - mNextFrameTime) > 0) {
        // At most one step per call, and the next time counts from now, so a long pause does not
        // make the animation race to catch up.
        mFrame = (mFrame + 1) % kAnimationFrames;
        mNextFrameTime = now + static_cast<uint32_t>(mFrameInterval);
    }
    // Moves the source down to the current frame: with mFrame 1 and a height of 24, rows 0 to 24
    // become 24 to 48.
    source.top += mFrame * frameHeight;
    source.bottom += mFrame * frameHeight;
}

void Cursor::SaveBackground(Surface* target, int x, int y)
{
    const int index = mSaveIndex;
    if (target == nullptr || mSaveSurfaces[index] == nullptr)
        return;
    if (x < 0 || y < 0 || x >= target->mWidth || y >= target->mHeight)
        return;
    // Rounded down to a multiple of 4, so 103 becomes 100. The saved area starts up to 3 pixels
    // left of the pointer, and kSaveWidth must be wide enough to cover that as well.
    x &= ~3;
    // Near the right or bottom border only the part inside the target is saved, and that size is
    // kept for the restore.
    const int width = x + kSaveWidth >= target->mWidth ? target->mWidth - x : kSaveWidth;
    const int height = y + kSaveHeight >= target->mHeight ? target->mHeight - y : kSaveHeight;
    const RECT area{x, y, x + width, y + height};
    const RECT corner{0, 0, width, height};
    target->BlitFromRectToRect(&area, mSaveSurfaces[index], &corner, 0);
    mSaveX[index] = x;
    mSaveY[index] = y;
    mSaveWidth[index] = width;
    mSaveHeight[index] = height;
    mSaveValid[index] = true;
}

void Cursor::RestoreBackground(Surface* target)
{
    // With two buffers the index changes first, so the pixels restored are those saved when this
    // buffer was last drawn; the next save reuses the same index. This needs one call per frame,
    // before Draw.
    if (FlipsBuffers())
        mSaveIndex = 1 - mSaveIndex;
    const int index = mSaveIndex;
    if (target == nullptr || !mSaveValid[index] || mSaveSurfaces[index] == nullptr)
        return;
    const RECT area{0, 0, mSaveWidth[index], mSaveHeight[index]};
    const RECT dest{mSaveX[index], mSaveY[index], mSaveX[index] + mSaveWidth[index],
                    mSaveY[index] + mSaveHeight[index]};
    // A failed blit gets one more try. The save counts as used either way, so it is not put back a
    // second time.
    if (!mSaveSurfaces[index]->BlitFromRectToRect(&area, target, &dest, 0))
        mSaveSurfaces[index]->BlitFromRectToRect(&area, target, &dest, 0);
    mSaveValid[index] = false;
}

void Cursor::Update()
{
    // The armed order belongs to the battle's input handler; outside a
    // battle none is armed.
    int armed = 0;
    // The cast gives null for another state's handler or none, leaving 0 for no armed order.
    if (gGameApp != nullptr)
        if (const auto* battle = dynamic_cast<const GameInputHandler*>(gGameApp->mInputHandler))
            armed = battle->mPendingCommand;
    UpdateForArmedAction(armed);
}

// Each command pointer stays only while its own order code is armed: the mine pointer stays for 6
// and falls back to the default for 0 or 5. The platoon pointers are dropped on each call and must
// be set again while they apply. The illegal pointer stays while some order is armed; kinds not
// listed are left alone.
void Cursor::UpdateForArmedAction(int actionCode)
{
    bool keep = true;
    switch (mKind) {
    case kCursorArtillery:
        keep = actionCode == 10;
        break;
    case kCursorBridge:
        keep = actionCode == 5;
        break;
    case kCursorMine:
        keep = actionCode == 6;
        break;
    case kCursorAirStrike:
        keep = actionCode == 11;
        break;
    case kCursorEnemyPlatoon:
    case kCursorFriendlyPlatoon:
        keep = false;
        break;
    case kCursorIllegal:
        keep = actionCode != 0;
        break;
    default:
        break;
    }
    if (!keep) {
        mKind = kCursorDefault;
        mImage = mImages[kCursorDefault];
    }
}
