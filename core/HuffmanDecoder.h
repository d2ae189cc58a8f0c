// Decoder of the packed ("tgz") terrain files: a bit stream, read most
// significant bit first, that carries its own prefix code over the 256 byte
// values and an end symbol, followed by the coded bytes.
//
// Header: 1 bit form; form 1: a 256-bit presence mask (symbols 0..255);
// form 0: 5 bits n, then n + 1 symbols of 8 bits each. Symbol 256 always has
// a code. Then, for each symbol with a code in ascending order, a record:
// 1 bit wide, 8 (wide) or 5 bits L - 1, then the L code bits. The coded data
// follow and end with the code of symbol 256; later bits are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

inline constexpr int32_t kHuffmanEnd = 256;
inline constexpr int32_t kHuffmanInner = 257;
inline constexpr int kHuffmanSymbolCount = 257;
inline constexpr uint32_t kHuffmanMaxCodeLength = 256;

// One symbol's code: bit 0 of mBits[0] is the last bit read, the first bit
// read is the most significant.
struct HuffmanCode
{
    uint32_t mBits[kHuffmanMaxCodeLength / 32];
    uint32_t mLength; // 0: no code
    uint8_t mPresent;
};

// A node of the decoding tree: a leaf holds its symbol, an inner node
// kHuffmanInner and its children (either may be null).
struct HuffmanNode
{
    int32_t mSymbol;
    HuffmanNode* mOne;
    HuffmanNode* mZero;
};

// Unpacks the packed stream into the output stream; both stay open. An empty
// input writes nothing and counts as done. Returns false, with one log line,
// when the input ends before the end symbol, a code leads to a branch that
// does not exist, or the output cannot be written; the bytes decoded before
// that point have been written.
bool HuffmanDecodeFile(FILE* in, FILE* out);

// As HuffmanDecodeFile, over memory; the decoded bytes are appended to out.
bool HuffmanDecodeMemory(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Unpacks the named packed file into the named output file. When decoding
// fails the output file is deleted, so that a caller who judges success by
// the output file's presence never uses a partial one.
bool HuffmanUnpackFile(const char* packedName, const char* outputName);
