// The mission's environment record: 524 bytes of time of day, light and fog
// colours, cloud and water settings, season and environmental sounds, read
// field by field at fixed offsets (little-endian). Ranges not listed are
// not used.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct EnvironInfo
{
    static constexpr size_t kBytes = 524;

    // Offsets of the fields used.
    static constexpr size_t kTimeOfDay = 0;
    static constexpr size_t kDayLength = 4;
    static constexpr size_t kDirectional = 44; // int32 red, green, blue
    static constexpr size_t kAmbient = 68;     // int32 red, green, blue
    static constexpr size_t kFogColor = 92;    // int32 red, green, blue; low byte used
    static constexpr size_t kCloudTexture = 140;
    static constexpr size_t kCloudUnused = 172;
    static constexpr size_t kCloudScale = 176;
    static constexpr size_t kCloudOffset = 180; // float u, v
    static constexpr size_t kCloudHeight = 188;
    static constexpr size_t kCloudDrift = 192; // float x, y (world units per second)
    static constexpr size_t kWaterTextures = 200; // char[32] x 3
    static constexpr size_t kWaves = 296;         // int32 x 6: pairs (296, 308), (300, 312), (304, 316)
    static constexpr size_t kWaterStep = 320;     // float step, scroll u, scroll v
    static constexpr size_t kFogNear = 332;
    static constexpr size_t kFogFar = 336;
    static constexpr size_t kSeason = 404;
    static constexpr size_t kAmbientSound = 408; // char[32], float volume at 440
    static constexpr size_t kSound1 = 444;       // char[32], float volume at 476
    static constexpr size_t kSound2 = 480;       // char[32], float volume at 512
    static constexpr size_t kInterval = 516;
    static constexpr size_t kSpread = 520;
    static constexpr size_t kNameBytes = 32;

    std::array<uint8_t, kBytes> bytes{};

    int32_t Int(size_t offset) const { return static_cast<int32_t>(UInt(offset)); }
    uint32_t UInt(size_t offset) const
    {
        return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
    }
    float Float(size_t offset) const { return std::bit_cast<float>(UInt(offset)); }
    // A 32-byte name: up to its first zero, or all 32 bytes.
    std::string Name(size_t offset) const
    {
        const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
        const void* zero = std::memchr(text, 0, kNameBytes);
        return std::string(text, zero != nullptr ? static_cast<const char*>(zero) - text : kNameBytes);
    }

    void SetInt(size_t offset, int32_t value) { SetUInt(offset, static_cast<uint32_t>(value)); }
    void SetUInt(size_t offset, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void SetFloat(size_t offset, float value) { SetUInt(offset, std::bit_cast<uint32_t>(value)); }
    // Zero-padded and cut to 32 bytes.
    void SetName(size_t offset, const std::string& name)
    {
        for (size_t i = 0; i < kNameBytes; ++i)
            bytes[offset + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    }

    // The sun's angle in degrees: (time - day / 4) x 360 / day, wrapped
    // into 0 .. 360 once. 0 for a day length of 0.
    float SunAngle() const
    {
        const float day = static_cast<float>(Int(kDayLength));
        if (day == 0.0f)
            return 0.0f;
        float angle = (static_cast<float>(Int(kTimeOfDay)) - day * 0.25f) * 360.0f / day;
        if (angle < 0.0f)
            angle += 360.0f;
        else if (angle > 360.0f)
            angle -= 360.0f;
        return angle;
    }
};
