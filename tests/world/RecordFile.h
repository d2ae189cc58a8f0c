// A mission record's bytes as an open file, and the map extent, for the
// ReadTemplate tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/FastSqrt.h"
#include "fixtures/MapExtentScope.h"
#include "terrain/QVEFile.h"

namespace recordfile {

struct Closer
{
    void operator()(FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, Closer>;

// The bytes, cut to the first `keep` when that is smaller.
inline File Open(const std::vector<uint8_t>& bytes, size_t keep = SIZE_MAX)
{
    File file(std::tmpfile());
    std::fwrite(bytes.data(), 1, std::min(keep, bytes.size()), file.get());
    std::rewind(file.get());
    return file;
}

// The map extent of a test (and the square-root tables the readers use);
// the old extent comes back afterwards.
class ExtentScope : public fixtures::MapExtentScope
{
public:
    explicit ExtentScope(int32_t extent) : fixtures::MapExtentScope((InitSqrtTables(), extent)) {}
};

} // namespace recordfile
