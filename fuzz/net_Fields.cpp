// Reads fields of every kind from hostile bytes. The first byte chooses a
// typed or untyped buffer and the order of readers; the rest is the payload.
#include "core/String.h"
#include "net/CommBuffer.h"
#include "net/NetworkAddress.h"
#include "net/VersionNumber.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One read of the field kind k; returns whether it succeeded.
bool ReadOne(CommBuffer& b, int k, int depth)
{
    switch (k) {
    case 0: { bool v; return b.ReadBool(&v); }
    case 1: { int8_t v; return b.ReadChar(&v); }
    case 2: { uint8_t v; return b.ReadByte(&v); }
    case 3: { int16_t v; return b.ReadShort(&v); }
    case 4: { uint16_t v; return b.ReadUShort(&v); }
    case 5: { int32_t v; return b.ReadInt(&v); }
    case 6: { uint32_t v; return b.ReadUInt(&v); }
    case 7: {
        CommBuffer inner;
        if (!b.ReadBuffer(&inner))
            return false;
        // Read the nested buffer too, a few levels deep.
        for (int i = 0; depth < 3 && i < 8 && ReadOne(inner, i % 12, depth + 1); ++i) {
        }
        Check(inner.ReadPosition() <= inner.Size());
        return true;
    }
    case 8: {
        char* text = nullptr;
        if (!b.ReadString(&text))
            return false;
        Check(text != nullptr);
        delete[] text;
        return true;
    }
    case 9: { String s; return b.ReadString(&s); }
    case 10: {
        float f;
        if (!b.ReadPackedFloat(&f))
            return false;
        // Whatever arrives re-encodes without failing.
        CommBuffer again;
        Check(again.WritePackedFloat(f));
        return true;
    }
    case 11: { float f; return b.ReadQuantizedFloat(&f, 0, 16384); }
    case 12: { NetworkAddress a; return a.Read(b); }
    default: { VersionNumber v; return v.Read(b); }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool typed = (data[0] & 0x80) != 0;
    const int order = data[0] & 0x7F;
    const size_t n = size - 1 > 65535 ? 65535 : size - 1;
    CommBuffer b;
    if (!b.Assign(static_cast<uint16_t>(n), data + 1, typed))
        return 0;
    for (int i = 0; i < 4096; ++i) {
        const bool ok = ReadOne(b, (order + i * 7) % 14, 0);
        Check(b.ReadPosition() <= b.Size());
        if (b.HasError()) {
            // The error sticks: nothing more can be read.
            uint8_t v;
            Check(!b.ReadByte(&v));
            break;
        }
        if (!ok && b.ReadPosition() >= b.Size())
            break;
    }
    // A copy of a buffer holds the same bytes and read state.
    CommBuffer copy(b);
    Check(copy.Size() == b.Size() && copy.ReadPosition() == b.ReadPosition() && copy.HasError() == b.HasError());
    Check(b.Size() == 0 || std::memcmp(copy.Data(), b.Data(), b.Size()) == 0);
    return 0;
}
