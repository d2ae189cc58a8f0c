// The packed-terrain decoder over hostile input: it must end, without
// reading or writing out of bounds, and agree with a plain bit-by-bit
// reading of the format. The same bytes, packed as plain data, must come
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "QuietLog.h"
#include "core/HuffmanDecoder.h"
#include "tests/fixtures/HuffmanReference.h"
#include "tests/fixtures/HuffmanWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLog();

    std::vector<uint8_t> out;
    const bool ok = HuffmanDecodeMemory(data, size, out);
    const HuffmanReferenceResult reference = HuffmanReferenceDecode(data, size);
    if (ok != reference.mOk || out != reference.mOutput)
        std::abort();

    if (size <= 4096) {
        const std::vector<uint8_t> plain(data, data + size);
        const std::vector<uint8_t> packed = HuffmanWriter::Encode(plain);
        std::vector<uint8_t> unpacked;
        if (!HuffmanDecodeMemory(packed.data(), packed.size(), unpacked) || unpacked != plain)
            std::abort();
    }
    return 0;
}
