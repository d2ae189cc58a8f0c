// The scene and overlay callbacks the application states install in the
// renderer: the scene callback draws between the renderer's begin and end
// of scene (the renderer passes its camera), the overlay callback draws 2D
// things onto the back buffer before the flip.
#pragma once

class Camera;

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
