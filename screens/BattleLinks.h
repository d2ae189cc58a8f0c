// Lookups the battle's interface panels share: the application's managers
// as the panels reach them, each null when it does not exist (now).
#pragma once

class Force;
class GameInputHandler;
class Router;
class Surface;
class Unit;

namespace battle {

// The platoon the interface shows (the arbiter's selected platoon).
Unit* ShownPlatoon();
Router* TheRouter();
// The current input handler when it is the battle's.
GameInputHandler* BattleInput();
// Some component holds the UI manager's drag role.
bool SomethingDragged();
// The picture's pixel at (x, y), inside it, is not the transparent colour
// (red, green, blue); a picture that cannot be locked counts as opaque.
bool IsOpaquePixel(Surface& picture, int x, int y, int red, int green, int blue);

} // namespace battle
