// The scene and overlay callbacks the application states install in the
// renderer: the scene callback draws between the renderer's begin and end
// of scene (the renderer passes its camera), the overlay callback draws 2D
// things onto the back buffer before the flip.
#pragma once

#include <string>

class Camera;
class Viewport;

// Movie states 0 and 1, the front end and quitting: only the viewport is
// cleared.
void RenderEmptyScene(Camera* camera);
// The current movie frame onto the back buffer.
void RenderMovieOverlay();
// The front end: the area saved under the cursor goes back, the user
// interface draws, then the cursor.
void RenderShellOverlay();
// The overlay of the quit state.
void DoNothing();

// The battle's scene callbacks, one per view mode: the tactical 3D view
// (terrain, objects, compass, statistics, tooltip, text panel) and the
// strategic map (which paints its own background).
void RenderTacticalScene(Camera* camera);
void RenderStrategicScene(Camera* camera);
// The battle's overlay: the border the reduced 3D view leaves, the
// in-game interface, the renderer's text lines and the cursor.
void RenderBattleOverlay();
// Blackens the part of the area beside the control panel that the current
// viewport leaves uncovered.
void ClearViewportBorder();
// The strategic map drawn into part of the screen by the force-placement
// screens (multiplayer: the network game's screen) and by the network
// game's information screen.
void RenderStrategicInset(bool multiplayer);
void RenderStrategicFull();

// Fog off, counter-clockwise culling and colour keying on, straight to the
// device: the front end's 3D drawings (strategic map, model preview) run
// outside the battle's frame.
void SetMapDeviceStates();

// Puts the viewport at (x, y) with the size given (negative sizes count as
// 0), clamping its clip rectangle after each change, and hands it to the
// device.
void PlaceViewport(Viewport& viewport, int x, int y, int width, int height);

// The 3D view's rectangle inside the area beside the control panel.
struct ViewRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The area beside the control panel the 3D view may take: the display's
// size less the panel's width and the height of its platoon panel (never
// negative; empty without a display).
ViewRect BattleViewArea();
// True when the point lies right of or below that area: over the control
// panel or the platoon panel. A reduced view's black border is not part of
// the interface.
bool IsOverBattleInterface(int x, int y);
// The view centred in an area of areaWidth x areaHeight pixels, scaled by
// 1 - (10 - screenSize) x 0.05 (screenSize clamped to 0..10, negative areas
// count as empty); any odd spare pixel goes to the width or height.
ViewRect ScaledViewRect(int areaWidth, int areaHeight, int screenSize);
// The compass heading for a strategic map heading: brought into [-pi, pi]
// (non-finite headings give 0), then turned by 2 pi - pi/2.
float StrategicCompassAngle(float heading);
// The statistics line of the texture memory the renderer reports; the share
// used is 0 when no memory is reported.
std::string TextureMemoryLine(unsigned total, unsigned free);
