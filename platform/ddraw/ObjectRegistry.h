// Book-keeping across every stand-in object: how many are alive (tests check
// that the game releases what it makes) and which surfaces exist (so a test,
// or a change of display mode, can make them lost).
#pragma once

class MemorySurface;
class DisplayState;

class ObjectRegistry
{
public:
    static void ObjectCreated();
    static void ObjectDestroyed();
    // DirectDraw objects, surfaces, palettes, clippers and the Direct3D
    // objects alive now.
    static int LiveObjects();

    static void AddSurface(MemorySurface* surface);
    static void RemoveSurface(MemorySurface* surface);
    // Marks the surfaces of one display (all of them for null) lost, as when
    // another program takes the screen.
    static void LoseSurfaces(const DisplayState* display);
};
