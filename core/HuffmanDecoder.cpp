#include "core/HuffmanDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "core/LogStream.h"
#include "platform/win32/FileSystem.h"

namespace {

constexpr size_t kInputChunkSize = size_t{1} << 16;
constexpr size_t kOutputBufferSize = size_t{1} << 16;

// Bytes whose codes are at most kTableBits long are decoded through a table
// indexed by the next kTableBits bits; everything else (long codes, the end
// symbol, branches that do not exist, the last bits of the input) walks the
// tree bit by bit.
constexpr int kTableBits = 12;
constexpr int kTableShift = 64 - kTableBits;
constexpr uint32_t kTableSize = uint32_t{1} << kTableBits;

// Table entry: the byte in the high 8 bits, the code length (1 to 12) in the
// low 4; 0 sends the decoder to the tree.
constexpr uint16_t MakeEntry(uint32_t byte, uint32_t length)
{
    return static_cast<uint16_t>((byte << 8) | length);
}
// The longest run of table hits that a full bit buffer always covers.
constexpr int kHitsPerRefill = 4;
static_assert(kHitsPerRefill * kTableBits <= 57);

void LogDecodeFailure(const char* what)
{
    gLogStream << "HuffmanDecodeFile: " << what << "\n";
    gLogStream.Flush();
}

// ---- input -----------------------------------------------------------------

// The packed bytes, either all in memory or read from a stream in chunks.
class HuffmanInput
{
public:
    HuffmanInput(const uint8_t* data, size_t size)
        : mNext(data), mEnd(data + size)
    {
    }

    explicit HuffmanInput(FILE* file)
        : mFile(file), mChunk(kInputChunkSize)
    {
        mNext = mEnd = mChunk.data();
    }

    size_t Available() const { return static_cast<size_t>(mEnd - mNext); }

    // Reads more of the stream when fewer than `want` bytes are at hand.
    void Fill(size_t want)
    {
        if (mFile == nullptr || mDone || Available() >= want)
            return;
        const size_t kept = Available();
        std::memmove(mChunk.data(), mNext, kept);
        const size_t got = std::fread(mChunk.data() + kept, 1, mChunk.size() - kept, mFile);
        // fread stops short only at the end of the stream or on an error;
        // either way nothing more comes.
        if (got < mChunk.size() - kept)
            mDone = true;
        mNext = mChunk.data();
        mEnd = mChunk.data() + kept + got;
    }

    const uint8_t* mNext;
    const uint8_t* mEnd;

private:
    FILE* mFile = nullptr;
    std::vector<uint8_t> mChunk;
    bool mDone = false;
};

inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
}

// Bits of the input, most significant first. mBits holds mCount unread bits
// at its top; the bits below them are either zero or the bits that follow in
// the input, so peeking past mCount is harmless.
class HuffmanBitReader
{
public:
    explicit HuffmanBitReader(HuffmanInput& input)
        : mInput(input)
    {
    }

    // Tops the buffer up to at least 57 bits, fewer only at the end of input.
    void Refill()
    {
        if (mCount > 56)
            return;
        if (mInput.Available() < 8)
            mInput.Fill(8);
        const uint8_t* p = mInput.mNext;
        if (mInput.Available() >= 8) {
            mBits |= LoadBigEndian64(p) >> mCount;
            const int bytes = (63 - mCount) >> 3;
            mInput.mNext = p + bytes;
            mCount += bytes << 3;
        } else {
            while (mCount <= 56 && p < mInput.mEnd) {
                mBits |= static_cast<uint64_t>(*p++) << (56 - mCount);
                mCount += 8;
            }
            mInput.mNext = p;
        }
    }

    // The next bit; past the end of input 0, and Overrun() turns true.
    uint32_t ReadBit()
    {
        if (mCount == 0) {
            Refill();
            if (mCount == 0) {
                mOverrun = true;
                return 0;
            }
        }
        const uint32_t bit = static_cast<uint32_t>(mBits >> 63);
        mBits <<= 1;
        --mCount;
        return bit;
    }

    // The next n bits (0 to 8), the first one most significant.
    uint32_t ReadBits(int n)
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 1) | ReadBit();
        return value;
    }

    bool Overrun() const { return mOverrun; }

    uint64_t mBits = 0;
    int mCount = 0;

private:
    HuffmanInput& mInput;
    bool mOverrun = false;
};

// ---- output ----------------------------------------------------------------

class HuffmanOutput
{
public:
    HuffmanOutput()
        : mBuffer(kOutputBufferSize)
    {
        mNext = mBuffer.data();
        mEnd = mBuffer.data() + mBuffer.size();
    }
    virtual ~HuffmanOutput() = default;

    // Hands the buffered bytes on; false when they could not be written.
    bool Flush()
    {
        const size_t used = static_cast<size_t>(mNext - mBuffer.data());
        mNext = mBuffer.data();
        return used == 0 || Write(mBuffer.data(), used);
    }

    uint8_t* mNext;
    uint8_t* mEnd;

protected:
    virtual bool Write(const uint8_t* data, size_t size) = 0;

private:
    std::vector<uint8_t> mBuffer;
};

class StreamOutput : public HuffmanOutput
{
public:
    explicit StreamOutput(FILE* file) : mFile(file) {}

protected:
    bool Write(const uint8_t* data, size_t size) override
    {
        return std::fwrite(data, 1, size, mFile) == size;
    }

private:
    FILE* mFile;
};

class MemoryOutput : public HuffmanOutput
{
public:
    explicit MemoryOutput(std::vector<uint8_t>& out) : mOut(out) {}

protected:
    bool Write(const uint8_t* data, size_t size) override
    {
        mOut.insert(mOut.end(), data, data + size);
        return true;
    }

private:
    std::vector<uint8_t>& mOut;
};

// ---- code table and tree ---------------------------------------------------

// Reads the header into the table. False when the input ends inside it.
bool HuffmanReadCodeTable(HuffmanBitReader& reader, HuffmanCode* table)
{
    std::memset(table, 0, sizeof(HuffmanCode) * kHuffmanSymbolCount);
    if (reader.ReadBit() != 0) {
        for (int symbol = 0; symbol < 256; ++symbol)
            table[symbol].mPresent = static_cast<uint8_t>(reader.ReadBit());
    } else {
        const uint32_t listed = reader.ReadBits(5) + 1;
        for (uint32_t i = 0; i < listed; ++i)
            table[reader.ReadBits(8)].mPresent = 1;
    }
    table[kHuffmanEnd].mPresent = 1;

    for (int symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
        HuffmanCode& code = table[symbol];
        if (!code.mPresent)
            continue;
        const bool wide = reader.ReadBit() != 0;
        const uint32_t length = reader.ReadBits(wide ? 8 : 5) + 1;
        if (reader.Overrun())
            return false;
        code.mLength = length;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t position = length - 1 - i;
            if (reader.ReadBit() != 0)
                code.mBits[position / 32] |= uint32_t{1} << (position % 32);
        }
        if (reader.Overrun())
            return false;
    }
    return true;
}

inline uint32_t CodeBit(const HuffmanCode& code, uint32_t position)
{
    return (code.mBits[position / 32] >> (position % 32)) & 1;
}

// Builds the decoding tree in `nodes` (room is reserved up front, so the
// nodes never move) and returns the root. A code that passes through an
// earlier leaf turns it back into an inner node, and one that ends on an
// inner node makes it a leaf; a proper prefix code does neither.
HuffmanNode* HuffmanBuildTree(const HuffmanCode* table, std::vector<HuffmanNode>& nodes)
{
    size_t total = 1;
    for (int symbol = 0; symbol < kHuffmanSymbolCount; ++symbol)
        total += table[symbol].mLength;
    nodes.clear();
    nodes.reserve(total);
    nodes.push_back(HuffmanNode{kHuffmanInner, nullptr, nullptr});
    HuffmanNode* root = &nodes.front();

    for (int symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
        const HuffmanCode& code = table[symbol];
        HuffmanNode* node = root;
        for (uint32_t i = 0; i < code.mLength; ++i) {
            HuffmanNode*& branch = CodeBit(code, code.mLength - 1 - i) ? node->mOne : node->mZero;
            if (branch == nullptr) {
                nodes.push_back(HuffmanNode{kHuffmanInner, nullptr, nullptr});
                branch = &nodes.back();
            }
            node = branch;
            node->mSymbol = (i + 1 == code.mLength) ? symbol : kHuffmanInner;
        }
    }
    return root;
}

// Enters every byte whose leaf lies within kTableBits bits of the root.
void BuildLookup(std::vector<uint16_t>& table, const HuffmanNode* node, uint32_t prefix, int depth)
{
    if (node->mSymbol != kHuffmanInner) {
        if (node->mSymbol == kHuffmanEnd)
            return;
        const uint32_t first = prefix << (kTableBits - depth);
        const uint32_t count = uint32_t{1} << (kTableBits - depth);
        std::fill_n(table.begin() + first, count,
                    MakeEntry(static_cast<uint32_t>(node->mSymbol), static_cast<uint32_t>(depth)));
        return;
    }
    if (depth == kTableBits)
        return;
    if (node->mZero != nullptr)
        BuildLookup(table, node->mZero, prefix << 1, depth + 1);
    if (node->mOne != nullptr)
        BuildLookup(table, node->mOne, (prefix << 1) | 1, depth + 1);
}

// ---- decoding --------------------------------------------------------------

enum class DecodeResult
{
    kDone,
    kTruncated,
    kMissingBranch,
    kWriteFailed,
};

DecodeResult DecodeSymbols(HuffmanBitReader& reader, HuffmanInput& input, const HuffmanNode* root,
                           const std::vector<uint16_t>& table, HuffmanOutput& output)
{
    const uint16_t* const entries = table.data();
    // Kept in locals: stores through the byte pointer could otherwise alias them.
    uint64_t bits = reader.mBits;
    int count = reader.mCount;
    uint8_t* out = output.mNext;
    uint8_t* const outEnd = output.mEnd;

    for (;;) {
        if (count <= 56) {
            if (input.Available() >= 8) {
                bits |= LoadBigEndian64(input.mNext) >> count;
                const int bytes = (63 - count) >> 3;
                input.mNext += bytes;
                count += bytes << 3;
            } else {
                reader.mBits = bits;
                reader.mCount = count;
                reader.Refill();
                bits = reader.mBits;
                count = reader.mCount;
            }
        }
        if (outEnd - out < kHitsPerRefill) {
            output.mNext = out;
            if (!output.Flush())
                return DecodeResult::kWriteFailed;
            out = output.mNext;
        }

        // With a full buffer, table hits need no check of the bits left.
        if (count >= kHitsPerRefill * kTableBits) {
            int hits = 0;
            for (; hits < kHitsPerRefill; ++hits) {
                const uint32_t entry = entries[bits >> kTableShift];
                const int length = static_cast<int>(entry & 0xF);
                if (length == 0)
                    break;
                bits <<= length;
                count -= length;
                *out++ = static_cast<uint8_t>(entry >> 8);
            }
            if (hits == kHitsPerRefill)
                continue;
        }

        // One symbol through the tree. At most three bytes went out since
        // the check above, so one more fits.
        const HuffmanNode* node = root;
        while (node->mSymbol == kHuffmanInner) {
            if (count == 0) {
                reader.mBits = bits;
                reader.mCount = count;
                reader.Refill();
                bits = reader.mBits;
                count = reader.mCount;
                if (count == 0) {
                    output.mNext = out;
                    return DecodeResult::kTruncated;
                }
            }
            const bool one = (bits >> 63) != 0;
            bits <<= 1;
            --count;
            node = one ? node->mOne : node->mZero;
            if (node == nullptr) {
                output.mNext = out;
                return DecodeResult::kMissingBranch;
            }
        }
        if (node->mSymbol == kHuffmanEnd) {
            reader.mBits = bits;
            reader.mCount = count;
            output.mNext = out;
            return DecodeResult::kDone;
        }
        *out++ = static_cast<uint8_t>(node->mSymbol);
    }
}

bool Decode(HuffmanInput& input, HuffmanOutput& output)
{
    HuffmanBitReader reader(input);
    reader.Refill();
    if (reader.mCount == 0)
        return true; // an empty input writes nothing

    HuffmanCode table[kHuffmanSymbolCount];
    if (!HuffmanReadCodeTable(reader, table)) {
        LogDecodeFailure("the packed data end inside the code table");
        return false;
    }

    std::vector<HuffmanNode> nodes;
    std::vector<uint16_t> lookup;
    const HuffmanNode* root = nullptr;
    try {
        root = HuffmanBuildTree(table, nodes);
        lookup.assign(kTableSize, 0);
        BuildLookup(lookup, root, 0, 0);
    } catch (const std::bad_alloc&) {
        LogDecodeFailure("out of memory for the decoding tree");
        return false;
    }

    const DecodeResult result = DecodeSymbols(reader, input, root, lookup, output);
    // What was decoded before a failure is written all the same.
    const bool flushed = output.Flush();
    switch (result) {
    case DecodeResult::kDone:
        break;
    case DecodeResult::kTruncated:
        LogDecodeFailure("the packed data end before the end symbol");
        return false;
    case DecodeResult::kMissingBranch:
        LogDecodeFailure("a code leads to a branch that does not exist");
        return false;
    case DecodeResult::kWriteFailed:
        LogDecodeFailure("unable to write the output");
        return false;
    }
    if (!flushed) {
        LogDecodeFailure("unable to write the output");
        return false;
    }
    return true;
}

} // namespace

bool HuffmanDecodeFile(FILE* in, FILE* out)
{
    if (in == nullptr || out == nullptr) {
        LogDecodeFailure("no input or output stream");
        return false;
    }
    HuffmanInput input(in);
    StreamOutput output(out);
    return Decode(input, output);
}

bool HuffmanDecodeMemory(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    if (data == nullptr)
        size = 0;
    static const uint8_t kNothing = 0;
    HuffmanInput input(data != nullptr ? data : &kNothing, size);
    MemoryOutput output(out);
    return Decode(input, output);
}

bool HuffmanUnpackFile(const char* packedName, const char* outputName)
{
    if (packedName == nullptr || outputName == nullptr)
        return false;
    FILE* in = OpenFileResolved(packedName, "rb");
    if (in == nullptr) {
        gLogStream << "HuffmanUnpackFile: unable to open [" << packedName << "]" << "\n";
        gLogStream.Flush();
        return false;
    }
    FILE* out = OpenFileResolved(outputName, "wb");
    if (out == nullptr) {
        std::fclose(in);
        gLogStream << "HuffmanUnpackFile: unable to create [" << outputName << "]" << "\n";
        gLogStream.Flush();
        return false;
    }
    bool ok = HuffmanDecodeFile(in, out);
    std::fclose(in);
    if (std::fclose(out) != 0 && ok) {
        LogDecodeFailure("unable to write the output");
        ok = false;
    }
    if (!ok) {
        // No caller may take a half-written file for an unpacked one.
        std::remove(ResolvePath(outputName).c_str());
    }
    return ok;
}
