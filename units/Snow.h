// Falling snow: a fixed number of flakes kept in a volume in front of the
// camera, each drawn as a small billboard that fades in and out. A mission
// places it through the class table ("Snow"); it has no lifetime and nothing
// of it is saved. Random numbers come from gSnowRandom.
#pragma once

#include <cstdint>
#include <memory>

#include "units/EffectBase.h"
#include "units/WorldSprite.h"

struct SnowFlake
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float mAge = 0.0f; // seconds since placed
};

class Snow : public SpecialFX
{
public:
    static constexpr int32_t kFlakeCount = 250;
    static constexpr float kFlakeLifetime = 3.0f;
    static constexpr float kFadeFraction = 0.4f;
    static constexpr float kFallSpeed = 8.0f;       // units per second
    static constexpr float kObjectAhead = 50.0f;    // the object's distance ahead of the camera
    static constexpr float kFlakeAhead = 100.0f;    // new flakes centred this far ahead
    static constexpr float kSpreadX = 100.0f;
    static constexpr float kSpreadY = 100.0f;
    static constexpr float kSpreadZ = 40.0f;

    Snow();
    // Copies the SpecialFX part only: the copy starts empty.
    Snow(const Snow& other);
    ~Snow() override;

    GameObject* Clone() const override;
    // Makes the flakes on the first call, keeps the object ahead of the
    // camera and recycles flakes; no motion step, no lifetime.
    void Update(float dt) override;
    void Draw(int32_t pass) override;

    void Setup(int count, float unused);
    void RespawnFlake(SnowFlake& flake);
    void RespawnAllFlakes();
    // Alpha of a flake of that age: 0 at birth, ramping to 255 at 1.2 s,
    // 255 up to 1.8 s, ramping back to 0 at 3.0 s.
    static int32_t FlakeAlpha(float age);

    bool IsRunning() const { return mSprite != nullptr && mFlakes != nullptr; }

    std::unique_ptr<WorldSprite> mSprite;
    int32_t mFlakeCount;
    std::unique_ptr<SnowFlake[]> mFlakes;
};

// Scatters the flakes of every object whose game name is exactly "Snow"
// around the current view; the camera calls it when it is put down at a new
// place.
void RespawnAllSnow();
