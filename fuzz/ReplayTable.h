// The fuzz targets linked into the replay program, by name.
#pragma once
#include <cstddef>
#include <cstdint>

struct ReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Ends with an entry whose name is null.
extern const ReplayTarget kReplayTargets[];
