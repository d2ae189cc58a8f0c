/*
 * Runs the commands typed into the game's debug console. ExecuteConsoleCommand takes the first
 * word of a line, finds its row in a constant table without regard to case, echoes the line to the
 * text panel and hands the remaining arguments to the row's handler. The handlers are thin: they
 * read their arguments, fetch the live object they need (terrain, rules, arbiter, observer,
 * options) and flip a flag, store a number or send a message. Those objects can be missing, so
 * they are fetched again on each call and tested before use. No changeable state is kept here;
 * what a command alters lives in the objects it reaches. A false result generally means a bad
 * argument or a missing object.
 */
#include "app/DebugConsole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Cursor.h"
#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/TextPanel.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/TextureManager.h"
#include "core/MathConstants.h"
#include "core/String.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/JournalManager.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/PlatoonOrderController.h"
#include "platform/win32/Window.h"
#include "screens/StrategicView.h"
#include "sound/ZemvaraSoundManager.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/GameObject.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

// ---- what the commands share -------------------------------------------------------------

namespace {

// Without a text panel the line is dropped silently, so commands may print without checking
// whether one exists.
void Print(const String& text)
{
    if (TextPanel* panel = AppTextPanel())
        panel->AddLine(text, 0, kConsoleColour);
}

// Goes through a zero-terminated string, so text after an embedded zero would be lost.
void Print(const std::string& text)
{
    Print(String(text.c_str()));
}

// printf into a string; the formats here are the console's own.
template <typename... Args> std::string Format(const char* format, Args... args)
{
    // Longer results are cut to 255 characters plus the terminator. The light colours still fit:
    // three floats under %f take at most 47 characters each. Object names have no such bound,
    // which is why callers join them on outside this function.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The pointer leads into the game app itself and is null without one. Toggle and SetNumber both
// accept that null and report failure, so the table rows pass it on untested.
ConsoleValues* GetValues()
{
    return gGameApp != nullptr ? &gGameApp->mConsoleValues : nullptr;
}

// The world direction under the mouse, from the camera.
bool GetMouseRay(Vector3& start, Vector3& direction)
{
    // Both outputs are written only after the tests and the cursor query have succeeded; after a
    // false result they must not be used.
    Observer* observer = WorldCamera();
    if (observer == nullptr || gGameApp->mDisplay == nullptr || gRenderer.mCurrentViewport == nullptr)
        return false;
    POINT point{};
    if (!GetCursorPos(&point))
        return false;
    // GetCursorPos answers in screen coordinates, while the viewport calculation needs them
    // relative to the window's client area. Without this step the ray would be off by the window's
    // position on the desktop.
    ScreenToClient(gGameApp->mDisplay->mWindow, &point);
    const float screen[2] = {static_cast<float>(point.x), static_cast<float>(point.y)};
    direction = gRenderer.ScreenToWorldDirection(*gRenderer.mCurrentViewport, screen);
    start = observer->mPosition;
    return true;
}

// The object the player points at: the nearest one the mouse ray hits
// within 1024 units of the camera.
GameObject* GetObjectUnderMouse()
{
    // These tests come first because GetMouseRay reads the display through gGameApp, and the pick
    // below goes through the object manager.
    if (gGameApp == nullptr || WorldObjects() == nullptr)
        return nullptr;
    Vector3 start;
    Vector3 direction;
    if (!GetMouseRay(start, direction))
        return nullptr;
    float distance = 0.0f;
    return WorldObjects()->PickObject(start, direction, distance, true, nullptr, false);
}

// Damage goes through the arbiter as a message to an object id instead of changing the object
// here. Without an arbiter nothing is sent and the caller is not told.
void SendDamage(uint32_t id, uint32_t amount)
{
    if (WorldArbiter() == nullptr)
        return;
    MessageArg value(amount);
    MessageArg none;
    WorldArbiter()->SendToObjectId(id, kMsgDamage, &value, &none);
}

// A toggled option that changes the detail the terrain is drawn with; the
// detail level becomes "custom".
bool ToggleDetailOption(bool Options::*option)
{
    Options* options = AppOptions();
    if (options == nullptr)
        return false;
    options->*option = !(options->*option);
    // Set on every flip, so toggling the same option twice restores the option but not the detail
    // level that was chosen before.
    options->mDetailLevel = -1;
    return true;
}

// Exclusive-or flips just the given bit and leaves the other flags alone, so the same command
// switches a flag on and off again.
bool ToggleAppFlag(uint32_t bit)
{
    if (gGameApp == nullptr)
        return false;
    gGameApp->mFlags ^= bit;
    return true;
}

// Flips a switch of an object that may be missing.
template <typename Owner> bool Toggle(Owner* owner, bool Owner::*flag)
{
    if (owner == nullptr)
        return false;
    owner->*flag = !(owner->*flag);
    return true;
}

// Stores the line's number in a value of an object that may be missing.
template <typename Owner> bool SetNumber(ConsoleLine& line, Owner* owner, float Owner::*value)
{
    float number = 0.0f;
    // The number is read even when the owner is missing, and the value is written only if both are
    // there, so a mistyped number leaves the old value in place.
    if (!line.ReadNumber(number) || owner == nullptr)
        return false;
    owner->*value = number;
    return true;
}

// Takes a setter instead of a field, so the change passes through the observer's own method. The
// setters return nothing, so true means only that a number was read and a camera was there to
// receive it.
bool SetObserverValue(ConsoleLine& line, void (Observer::*set)(float))
{
    float number = 0.0f;
    if (!line.ReadNumber(number))
        return false;
    Observer* observer = WorldCamera();
    if (observer == nullptr)
        return false;
    (observer->*set)(number);
    return true;
}

// The factor converts the typed unit into the renderer's: 1 passes the number through, pi / 180
// turns degrees into radians. Unlike the observer's setters these report success, and that answer
// becomes the command's result.
bool SetRendererValue(ConsoleLine& line, bool (Renderer::*set)(float), float factor)
{
    float number = 0.0f;
    if (!line.ReadNumber(number))
        return false;
    return (gRenderer.*set)(number * factor);
}

// Sets one axis of the object under the mouse (picked before the number is
// read).
bool SetObjectAxis(ConsoleLine& line, int axis)
{
    GameObject* object = GetObjectUnderMouse();
    if (object == nullptr)
        return false;
    float number = 0.0f;
    if (!line.ReadNumber(number))
        return false;
    // Works on a copy, so the two axes that were not named keep their values when the whole
    // position is sent below.
    Vector3 position = object->mPosition;
    if (axis == 0) {
        position.x = number;
    } else if (axis == 1) {
        float width = 0.0f;
        float height = 0.0f;
        Terrain* terrain = WorldTerrain();
        if (terrain == nullptr || !terrain->GetWorldSize(width, height))
            return false;
        // The typed y counts from the opposite edge of the terrain, the same way GetPos prints it.
        // On a terrain 1000 high, SetY 200 gives a world y of 800, and GetPos then shows 1000 -
        // 800 = 200 again. Both commands must keep the same flip.
        position.y = height - number;
    } else {
        position.z = number;
    }
    // The move is sent as a message for the object to carry out, not written into its position
    // here. The object's answer decides the result, with zero counting as failure.
    MessageArg value(position);
    MessageArg none;
    return object->HandleMessage(kMsgSetPosition, &value, &none) != 0;
}

// The terrain's ambient or directional colour: with a number sets the
// channels of the mask, relights, then prints the colour.
bool TerrainLight(ConsoleLine& line, bool directional, int channels)
{
    Terrain* terrain = WorldTerrain();
    // A missing terrain counts as success here, unlike in most of the terrain commands: nothing is
    // changed and nothing is printed.
    if (terrain == nullptr)
        return true;
    // Has to be a reference: the loop writes through it straight into the terrain's colour, and
    // the relighting that follows must find the new values there.
    std::array<float, 3>& colour = directional ? terrain->mDirectional : terrain->mAmbient;
    float number = 0.0f;
    // The number is optional. Without one the colour stays as it is, the costlier relighting is
    // skipped and the command only prints the current values.
    if (line.ReadNumber(number)) {
        for (int i = 0; i < 3; ++i)
            if ((channels & (1 << i)) != 0)
                colour[static_cast<size_t>(i)] = number;
        terrain->ComputeLighting();
    }
    Print(Format(directional ? "Directional light RGB: (%f,%f,%f)" : "Ambient light RGB: (%f,%f,%f)",
                 static_cast<double>(colour[0]), static_cast<double>(colour[1]),
                 static_cast<double>(colour[2])));
    return true;
}

// Bit i stands for element i of the colour array, as tested by 1 << i in TerrainLight. kBlue is 4,
// or 1 << 2, so it changes only colour[2]; the combined mask is 7 and reaches all three.
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 4;
constexpr int kAllChannels = kRed | kGreen | kBlue;

// ---- the commands ---------------------------------------------------------------------------

bool CmdChillOut(ConsoleLine&)
{
    // One word serves for both directions: the current pause state decides whether the game is
    // resumed or paused.
    if (gGameApp == nullptr)
        return false;
    if (gGameApp->mPaused)
        gGameApp->Resume();
    else
        gGameApp->Pause();
    return true;
}

bool CmdFPS(ConsoleLine&)
{
    gRenderer.mShowFrameRate = !gRenderer.mShowFrameRate;
    return true;
}

bool CmdRandomTextures(ConsoleLine&)
{
    // The template argument has to be spelled out. WorldTerrain gives a Terrain pointer while the
    // flag belongs to TerrainSurface, so the compiler would deduce two different owners and reject
    // the call.
    return Toggle<TerrainSurface>(WorldTerrain(), &TerrainSurface::mRandomVariation);
}

// Only names that stay inside the installation folder are written.
bool ReadWritableName(ConsoleLine& line, const char*& name)
{
    if (!line.ReadWord(name))
        return false;
    std::error_code error;
    // Uses the error-code form, which does not throw. If the current folder cannot be found out,
    // the name is refused, since there is nothing to compare it with.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return !error && IsPathInsideFolder(name, folder);
}

bool CmdSave(ConsoleLine& line)
{
    const char* name = nullptr;
    // The name is checked before anything else, so a refused name never reaches the journal
    // manager.
    if (!ReadWritableName(line, name))
        return false;
    if (gGameApp == nullptr || gGameApp->mJournalManager == nullptr)
        return false;
    return gGameApp->mJournalManager->Save(name);
}

bool CmdSpawn(ConsoleLine& line)
{
    const char* templateName = nullptr;
    int32_t force = 0;
    // The template name comes first, then the force number. Both must be read before the mouse is
    // looked at, so an incomplete line creates nothing.
    if (!line.ReadWord(templateName) || !line.ReadWholeNumber(force))
        return false;
    Terrain* terrain = WorldTerrain();
    Vector3 start;
    Vector3 direction;
    Vector3 ground;
    // The order of the tests matters: the terrain is used by the last one, which needs the
    // direction that GetMouseRay fills in. If the ray misses the ground there is no place for the
    // object and the command fails.
    if (terrain == nullptr || WorldArbiter() == nullptr || !GetMouseRay(start, direction) ||
        !terrain->IntersectRayFromEye(direction, ground))
        return false;
    return WorldArbiter()->CreateSharedObject(templateName, force, &ground) != nullptr;
}

// Runs a terrain operation; false without a terrain.
bool OnTerrain(void (Terrain::*operation)())
{
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    (terrain->*operation)();
    return true;
}

bool CmdImpLines(ConsoleLine&)
{
    return OnTerrain(&Terrain::ShowAreaOutlines);
}

bool CmdWaterLines(ConsoleLine&)
{
    // Whatever the command's word suggests, its effect is to clear the terrain's debug polylines.
    return OnTerrain(&Terrain::ClearDebugPolylines);
}

bool CmdGameOverMan(ConsoleLine&)
{
    // The force declared the winner is the local one as the rules know it, so both the arbiter and
    // the rules are needed.
    if (WorldArbiter() == nullptr || WorldRules() == nullptr)
        return false;
    WorldArbiter()->DeclareVictory(WorldRules()->mLocalForce);
    return true;
}

bool CmdDunmarrow(ConsoleLine&)
{
    if (WorldArbiter() == nullptr || WorldRules() == nullptr)
        return false;
    WorldArbiter()->DeclareDefeat(WorldRules()->mLocalForce);
    return true;
}

// Read and dropped: nothing turns by a scale.
bool CmdScaleTurn(ConsoleLine& line)
{
    float number = 0.0f;
    // The result still tells whether a number followed the word.
    return line.ReadNumber(number);
}

bool CmdDumpRoads(ConsoleLine& line)
{
    const char* name = nullptr;
    if (!ReadWritableName(line, name))
        return false;
    Terrain* terrain = WorldTerrain();
    return terrain != nullptr && terrain->DumpRoads(name);
}

// True means that an object was under the mouse. It does not promise that the damage arrived,
// because SendDamage stays silent when there is no arbiter.
bool DamageUnderMouse(uint32_t amount)
{
    GameObject* object = GetObjectUnderMouse();
    if (object == nullptr)
        return false;
    SendDamage(object->mId, amount);
    return true;
}

bool CmdHurt(ConsoleLine&)
{
    return DamageUnderMouse(100);
}

bool CmdKill(ConsoleLine&)
{
    // Sends the same message as Hurt with ten times the amount; the object is not removed here.
    return DamageUnderMouse(1000);
}

bool CmdKillEnemy(ConsoleLine&)
{
    RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return true;
    // The local force is the only one spared, and it is recognised by comparing pointers. If there
    // is no local force, the comparison never matches and every force present is hit.
    const Force* local = rules->GetLocalForce();
    for (int slot = 0; slot < RulesEngine::kForceSlots; ++slot) {
        const Force* force = rules->GetForce(slot);
        if (force == nullptr || force == local)
            continue;
        for (int p = 0; p < Force::kPlatoonSlots; ++p) {
            const Unit* platoon = force->GetPlatoon(p);
            // Platoon slots can be vacant or hold a platoon with no vehicles left; both are passed
            // over. The vehicle slots inside a platoon can have gaps too, hence the test on each
            // one.
            if (platoon == nullptr || platoon->GetVehicleCount() == 0)
                continue;
            for (int v = 0; v < Unit::kVehicleSlots; ++v)
                if (const Actor* vehicle = platoon->GetVehicle(v))
                    SendDamage(vehicle->mId, 1000);
        }
    }
    return true;
}

// Flips a rules switch and prints the line of its new state.
bool ToggleRule(bool RulesEngine::*flag, const char* whenOn, const char* whenOff)
{
    RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return false;
    rules->*flag = !(rules->*flag);
    // The text is chosen after the flip, so it describes the state now in force.
    Print(std::string(rules->*flag ? whenOn : whenOff));
    return true;
}

bool CmdNoVictory(ConsoleLine&)
{
    // The flag switches the check off, so its "on" text is the one that speaks of disabling.
    return ToggleRule(&RulesEngine::mVictoryCheckOff, "Disabling Victory Check", "Enabling Victory Check");
}

bool CmdQuit(ConsoleLine&)
{
    if (gGameApp == nullptr)
        return false;
    gGameApp->SetState(kStateQuit);
    return true;
}

bool CmdCeaseFire(ConsoleLine&)
{
    if (WorldArbiter() == nullptr)
        return false;
    // Sets the flag instead of flipping it, so repeating the command changes nothing; CommenceFire
    // is the way back.
    WorldArbiter()->mFireEnabled = false;
    return true;
}

bool CmdCommenceFire(ConsoleLine&)
{
    if (WorldArbiter() == nullptr)
        return false;
    WorldArbiter()->mFireEnabled = true;
    return true;
}

bool CmdFreeze(ConsoleLine&)
{
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    terrain->ToggleFreeze();
    return true;
}

bool CmdGetPos(ConsoleLine&)
{
    GameObject* object = GetObjectUnderMouse();
    Terrain* terrain = WorldTerrain();
    float width = 0.0f;
    float height = 0.0f;
    if (object == nullptr || terrain == nullptr || !terrain->GetWorldSize(width, height))
        return false;
    const Vector3& p = object->mPosition;
    // Prints y from the opposite edge, so the numbers can be typed back into SetX, SetY and SetZ
    // apart from the rounding to whole units. The heading is kept in radians and shown in degrees:
    // pi / 2 prints as 90.
    Print(Format("%.0f  %.0f  %.0f : %.0f", static_cast<double>(p.x), static_cast<double>(height - p.y),
                 static_cast<double>(p.z), static_cast<double>(object->mHeading * (180.0f / kPi))));
    return true;
}

bool CmdSetHeading(ConsoleLine& line)
{
    GameObject* object = GetObjectUnderMouse();
    if (object == nullptr)
        return false;
    float degrees = 0.0f;
    if (!line.ReadNumber(degrees))
        return false;
    float radians = degrees * (kPi / 180.0f);
    // Wrapped with fmod: a huge angle never loops.
    if (!GameObject::WrapHeading(radians))
        return false;
    // Orientation and heading describe the same turn and must be changed together. The orientation
    // can use the unwrapped angle because full turns do not alter a rotation: 450 degrees faces
    // the same way as 90. Both writes come after the wrap has succeeded, so a refused angle leaves
    // the object as it was.
    object->mOrientation = Quat(Vector3::kZAxis, degrees * (kPi / 180.0f));
    object->mHeading = radians;
    return true;
}

bool CmdSoundBytes(ConsoleLine&)
{
    if (gGameApp == nullptr || gGameApp->mSoundManager == nullptr)
        return false;
    // Held as a long long to match the %lld below; a narrower type passed through the variable
    // arguments would be read wrongly.
    const long long bytes = gGameApp->mSoundManager->GetLoadedSoundBytes(false);
    Print(Format("%lld bytes of Sounds in RAM.", bytes));
    return true;
}

bool CmdSetMsgMode(ConsoleLine& line)
{
    int32_t mode = 0;
    int32_t level = 0;
    // Both numbers are required before the panel is touched, so a line with only one leaves mode
    // and level unchanged.
    if (!line.ReadWholeNumber(mode) || !line.ReadWholeNumber(level))
        return false;
    TextPanel* panel = AppTextPanel();
    if (panel == nullptr)
        return false;
    panel->mMessageMode = mode;
    panel->mMessageLevel = level;
    return true;
}

bool CmdSunAzimuth(ConsoleLine& line)
{
    float degrees = 0.0f;
    if (!line.ReadNumber(degrees))
        return false;
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    terrain->SetSunAzimuth(degrees);
    // The light has to be computed again after the sun has moved, and only then, since the
    // calculation works from the new angle.
    terrain->ComputeLighting();
    // The factor is close to 86400 / (2 * pi), so an angle in radians becomes seconds of a day:
    // pi, half a turn, prints as about 43200.
    Print(Format("Time of day (based on 86400 seconds): %f",
                 static_cast<double>(terrain->mSunAzimuth * 13750.998f)));
    return true;
}

bool CmdSunEquatorial(ConsoleLine& line)
{
    float degrees = 0.0f;
    if (!line.ReadNumber(degrees))
        return false;
    Terrain* terrain = WorldTerrain();
    if (terrain == nullptr)
        return false;
    terrain->SetSunEquatorial(degrees);
    terrain->ComputeLighting();
    return true;
}

bool CmdTargetList(ConsoleLine&)
{
    GameObject* object = GetObjectUnderMouse();
    if (object == nullptr || WorldObjects() == nullptr)
        return false;
    // The object under the mouse is only the way in: the list belongs to the order controller of
    // the unit that owns it, so pointing at different members of one platoon gives the same list.
    Unit* platoon = WorldObjects()->FindUnit(object->mOwnerUnitId);
    if (platoon == nullptr || platoon->mOrderController == nullptr)
        return false;
    const TargetRegistry& targets = platoon->mOrderController->mTargets;
    for (int i = 0; i < targets.GetCount(); ++i) {
        const OrderTarget* target = targets.GetByIndex(i);
        if (target == nullptr)
            continue;
        // Targets are kept by id, so the object may no longer be found; such entries are skipped
        // without a line. A list with nothing to show still counts as success.
        const GameObject* targetObject = WorldObjects()->FindObject(target->mObjectId);
        if (targetObject == nullptr)
            continue;
        // A designated target is shown 1000 higher: a value of 40 prints as 1040 when designated
        // and as 40 when not. The sum is for display and is not stored.
        const int priority = target->mValue + (target->mDesignated ? 1000 : 0);
        Print(std::string(static_cast<const char*>(targetObject->mGameName)) +
              Format(" #%d, Priority %d", static_cast<int>(targetObject->mId), priority));
    }
    return true;
}

bool CmdID(ConsoleLine&)
{
    GameObject* object = GetObjectUnderMouse();
    if (object == nullptr)
        return false;
    // The name is joined on outside Format, so a long one is not cut by its buffer.
    Print(std::string(static_cast<const char*>(object->mGameName)) +
          Format(", ID #%d, Unit ID #%d ", static_cast<int>(object->mId),
                 static_cast<int>(object->mOwnerUnitId)));
    return true;
}

bool CmdISpy(ConsoleLine&)
{
    // This is the rules' fog of war; the weather-like fog flag in the options is flipped by
    // London, and the two do not affect each other here.
    return ToggleRule(&RulesEngine::mFogOfWar, "Fog of War enabled", "Fog of War disabled");
}

bool CmdDumpInfo(ConsoleLine&)
{
    if (gRenderer.mTextureManager == nullptr)
        return false;
    gRenderer.mTextureManager->DumpInfo();
    return true;
}

bool CmdStratPerspective(ConsoleLine&)
{
    if (gGameApp == nullptr || gGameApp->mStrategicView == nullptr)
        return false;
    gGameApp->mStrategicView->mPerspective = !gGameApp->mStrategicView->mPerspective;
    return true;
}

bool CmdTerrainAmbient(ConsoleLine& line)
{
    // A single number goes to all three channels, so this sets a shade of grey; AmbR, AmbG and
    // AmbB change one channel each.
    return TerrainLight(line, false, kAllChannels);
}

bool CmdTerrainDirectional(ConsoleLine& line)
{
    return TerrainLight(line, true, kAllChannels);
}

bool CmdCursorAnimateSpeed(ConsoleLine& line)
{
    int32_t interval = 0;
    if (!line.ReadWholeNumber(interval))
        return false;
    Cursor* cursor = AppCursor();
    if (cursor == nullptr)
        return false;
    // The number is stored as the interval between frames, not as a rate, even though the
    // command's word speaks of speed.
    cursor->mFrameInterval = interval;
    return true;
}

bool CmdCommanders(ConsoleLine&)
{
    RulesEngine* rules = WorldRules();
    if (rules == nullptr || WorldArbiter() == nullptr)
        return false;
    // The local force's state alone decides the value sent, and a missing local force counts as
    // having no effects on. All forces get that same value, whatever their own state was.
    const Force* local = rules->GetLocalForce();
    const bool effectsOn = local != nullptr && local->mCommanderEffects;
    MessageArg off(effectsOn ? 0 : 1);
    MessageArg none;
    WorldArbiter()->SendToForce(kEveryForce, kMsgCommanderEffectsOff, &off, &none);
    return true;
}

bool CmdChessMatch(ConsoleLine&)
{
    return ToggleRule(&RulesEngine::mChessMatch, "Chessmatch is now On", "Chessmatch is now Off");
}

// Room for every row and the end row; the search stops at the end row.
constexpr ConsoleCommandRow kCommands[kConsoleCommandCount + 1] = {
    {[](ConsoleLine&) { return ToggleDetailOption(&Options::mFogOn); }, "London"},
    {[](ConsoleLine&) { return ToggleDetailOption(&Options::mUseMipMapping); }, "MultumInParvo"},
    {CmdChillOut, "ChillOut"},
    {[](ConsoleLine&) { return ToggleDetailOption(&Options::mCloudsOn); }, "Seattle"},
    {[](ConsoleLine&) { return ToggleDetailOption(&Options::mHorizonCullOn); }, "HCull"},
    {[](ConsoleLine&) { return Toggle<TerrainSurface>(WorldTerrain(), &TerrainSurface::mWireframe); }, "Grid"},
    {CmdFPS, "FPS"},
    {[](ConsoleLine&) { return ToggleAppFlag(kAppShowInterface); }, "Interface"},
    {[](ConsoleLine&) { return ToggleAppFlag(kAppShowBoundingBoxes); }, "Avatar"},
    // The terrain's draw ends with the water of the cached quadrants.
    {[](ConsoleLine&) { return Toggle<TerrainSurface>(WorldTerrain(), &TerrainSurface::mDrawWater); }, "Erie"},
    {CmdRandomTextures, "RandomTextures"},
    {CmdSave, "Save"},
    {[](ConsoleLine& line) { return SetRendererValue(line, &Renderer::SetNearClip, 1.0f); }, "NearClip"},
    {[](ConsoleLine& line) { return SetRendererValue(line, &Renderer::SetFarClip, 1.0f); }, "FarClip"},
    {[](ConsoleLine& line) {
         // The owner type is named for the same reason as in CmdRandomTextures: the field belongs
         // to TerrainSurface, the pointer is to a Terrain.
         return SetNumber<TerrainSurface>(line, WorldTerrain(), &TerrainSurface::mFogNear);
     },
     "NearFog"},
    {[](ConsoleLine& line) {
         return SetNumber<TerrainSurface>(line, WorldTerrain(), &TerrainSurface::mFogFar);
     },
     "FarFog"},
    {[](ConsoleLine& line) {
         // The angle is typed in degrees and handed over in radians: 60 becomes about 1.047.
         return SetRendererValue(line, &Renderer::SetFieldOfView, kPi * (1.0f / 180.0f));
     },
     "FOV"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetMinHeight); }, "MinHeight"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetMaxHeight); }, "MaxHeight"},
    {[](ConsoleLine&) { return ToggleAppFlag(kAppShowAllObjects); }, "Amazon"},
    {CmdSpawn, "Spawn"},
    {CmdImpLines, "ImpLines"},
    {CmdWaterLines, "WaterLines"},
    {[](ConsoleLine&) { return Toggle(WorldTerrain(), &Terrain::mShowPickRay); }, "PickRay"},
    {CmdGameOverMan, "GameOverMan"},
    {CmdDunmarrow, "Dunmarrow"},
    {[](ConsoleLine&) { return Toggle(GetValues(), &ConsoleValues::mNeon); }, "Neon"},
    {[](ConsoleLine& line) { return SetNumber(line, GetValues(), &ConsoleValues::mSpeedScale); },
     "ScaleSpeed"},
    {[](ConsoleLine& line) { return SetNumber(line, GetValues(), &ConsoleValues::mAccelerationScale); },
     "ScaleAcceleration"},
    {CmdScaleTurn, "ScaleTurn"},
    {[](ConsoleLine& line) { return SetNumber(line, GetValues(), &ConsoleValues::mModelScale); },
     "ScaleModel"},
    {CmdDumpRoads, "DumpRoads"},
    {CmdHurt, "Hurt"},
    {CmdKill, "Kill"},
    {CmdKillEnemy, "KillEnemy"},
    {CmdNoVictory, "NoVictory"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetFollowDistance); }, "Zoom"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetFollowHorizontalDistance); },
     "CameraDistance"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetFollowHeight); }, "CameraHeight"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetMaxPitch); }, "MaxPitch"},
    {[](ConsoleLine& line) { return SetObserverValue(line, &Observer::SetMinPitch); }, "MinPitch"},
    {CmdQuit, "Quit"},
    {CmdQuit, "Exit"},
    {CmdCeaseFire, "CeaseFire"},
    {CmdCommenceFire, "CommenceFire"},
    {CmdFreeze, "Freeze"},
    {CmdGetPos, "GetPos"},
    {[](ConsoleLine& line) { return SetObjectAxis(line, 0); }, "SetX"},
    {[](ConsoleLine& line) { return SetObjectAxis(line, 1); }, "SetY"},
    {[](ConsoleLine& line) { return SetObjectAxis(line, 2); }, "SetZ"},
    {CmdSetHeading, "SetHeading"},
    {CmdSoundBytes, "SoundBytes"},
    {CmdSetMsgMode, "SetMsgMode"},
    {CmdSunAzimuth, "SunAzimuth"},
    {CmdSunEquatorial, "SunEquatorial"},
    {[](ConsoleLine&) { return ToggleAppFlag(kAppDamageEnabled); }, "Polytheism"},
    {CmdRandomTextures, "RandomTerrain"},
    {CmdTargetList, "TargetList"},
    {CmdID, "ID"},
    {CmdISpy, "ISpy"},
    {CmdDumpInfo, "DumpInfo"},
    {CmdStratPerspective, "StratPerspective"},
    {CmdTerrainAmbient, "TerrainAmbient"},
    {CmdTerrainDirectional, "TerrainDirectional"},
    {CmdTerrainAmbient, "Amb"},
    {[](ConsoleLine& line) { return TerrainLight(line, false, kRed); }, "AmbR"},
    {[](ConsoleLine& line) { return TerrainLight(line, false, kGreen); }, "AmbG"},
    {[](ConsoleLine& line) { return TerrainLight(line, false, kBlue); }, "AmbB"},
    {CmdTerrainDirectional, "Dir"},
    {[](ConsoleLine& line) { return TerrainLight(line, true, kRed); }, "DirR"},
    {[](ConsoleLine& line) { return TerrainLight(line, true, kGreen); }, "DirG"},
    {[](ConsoleLine& line) { return TerrainLight(line, true, kBlue); }, "DirB"},
    {CmdCursorAnimateSpeed, "CursorAnimateSpeed"},
    {[](ConsoleLine&) { return Toggle(WorldRules(), &RulesEngine::mCenterMass); }, "CenterMass"},
    {CmdCommanders, "Commanders"},
    {[](ConsoleLine&) { return Toggle(GetValues(), &ConsoleValues::mLandAreaOverlay); }, "OneIfByLand"},
    {[](ConsoleLine&) { return Toggle(GetValues(), &ConsoleValues::mAirAreaOverlay); }, "TwoIfBySea"},
    {CmdChessMatch, "ChessMatch"},
    {[](ConsoleLine&) { return Toggle(GetValues(), &ConsoleValues::mFollowRelease); }, "Talvinor"},
    {nullptr, kConsoleEndName},
};

// ASCII only: bytes above 127 compare as they are.
bool EqualIgnoringCase(const char* a, const char* b)
{
    // Ends at the first difference or at a terminator both strings share. A word that is only the
    // beginning of a name does not match: "Amb" against "AmbR" compares the terminator with 'r'
    // and fails. Neither pointer may be null.
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

// Searches from the top, so if two rows had the same name the first would win. The returned
// pointer leads into the constant table and stays valid for the whole run.
const ConsoleCommandRow* FindCommand(const char* word)
{
    // The index may equal kConsoleCommandCount because the array has one row more than that for
    // the end row. The other limit bounds the search independently of the array's size.
    for (int i = 0; i < kConsoleTableLimit && i <= kConsoleCommandCount; ++i) {
        const ConsoleCommandRow& row = kCommands[i];
        // Tested before the typed word, so entering the end row's own name finds nothing instead
        // of a row without a handler. New commands must therefore go above the end row; one placed
        // below it would never be reached.
        if (EqualIgnoringCase(row.mName, kConsoleEndName))
            return nullptr;
        if (EqualIgnoringCase(word, row.mName))
            return &row;
    }
    return nullptr;
}

} // namespace

// Hands out the table itself, not a copy. A reader has to stop at the row named kConsoleEndName.
const ConsoleCommandRow* GetConsoleCommandTable()
{
    return kCommands;
}

bool ExecuteConsoleCommand(char* line)
{
    if (line == nullptr)
        return false;
    // Copied before the line is split, because splitting works in the caller's buffer and may
    // alter it, while the echo needs the text as typed.
    const std::string copy(line);
    ConsoleLine arguments(line);
    const char* word = arguments.NextToken();
    if (word == nullptr)
        return false;
    // An unknown word ends here with false and no echo.
    const ConsoleCommandRow* row = FindCommand(word);
    if (row == nullptr || row->mHandler == nullptr)
        return false;
    // The echo: the table's spelling, then the line after the word as typed.
    const size_t wordEnd = static_cast<size_t>(word - line) + std::char_traits<char>::length(word);
    // The word points into the line, so its offset plus its length is where the rest begins. For
    // "spawn tank 2" that is 0 + 5, and the echo reads "Spawn tank 2". The std::min keeps substr
    // from throwing should the end lie beyond the copy.
    Print(std::string(row->mName) + copy.substr(std::min(wordEnd, copy.size())));
    // Runs after the echo, so whatever the command prints appears below it, and a command that
    // fails has been echoed as well. The handler continues with the same ConsoleLine, positioned
    // after the command word.
    return row->mHandler(arguments);
}
