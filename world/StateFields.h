// Field writers and readers of the objects' binary state streams and the
// journal: little-endian, fixed width (the image streams' field access),
// flags as one byte 0 or 1. A reader leaves the value unchanged when the
// stream runs short (the stream fails). The floats and vectors use the math
// types' own stored forms. Text states are written and read in the "C"
// locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <type_traits>

#include "common/renderer/ImageStream.h"
#include "core/MathStream.h"

inline void WriteStateUInt32(std::ostream& out, uint32_t value)
{
    ImageStream::WriteU32(out, value);
}

inline void WriteStateInt32(std::ostream& out, int32_t value)
{
    ImageStream::WriteU32(out, static_cast<uint32_t>(value));
}

inline bool ReadStateUInt32(std::istream& in, uint32_t& value)
{
    return ImageStream::ReadU32(in, value);
}

inline bool ReadStateInt32(std::istream& in, int32_t& value)
{
    return ImageStream::ReadI32(in, value);
}

inline void WriteStateFlag(std::ostream& out, bool flag)
{
    ImageStream::WriteU8(out, flag ? 1 : 0);
}

// Any non-zero byte is true.
inline bool ReadStateFlag(std::istream& in, bool& flag)
{
    uint8_t byte = 0;
    if (!ImageStream::ReadU8(in, byte))
        return false;
    flag = byte != 0;
    return true;
}

// What a NUL-ended name longer than its limit gives: a failed read, or the
// name cut to the limit with the rest read up to the NUL.
enum class LongStateName
{
    kFails,
    kIsCut,
};

// A name up to its NUL, at most maxLength characters. False when the stream
// ends first, or (kFails) when the name is longer: the read then stops on
// the first character past the limit.
bool ReadStateName(std::istream& in, std::string& name, size_t maxLength, LongStateName longer);

// A journal section's name, compared with the expected one: one log line
// naming the expected section and the stream failed when it is not there.
bool ReadStateSection(std::istream& in, const char* expected, size_t maxLength);

// Bytes from the read position to the end of the stream; -1 when the
// stream cannot tell (not seekable). The position is kept.
inline int64_t StateBytesLeft(std::istream& in)
{
    return ImageStream::RemainingBytes(in);
}

// Most entries a counted list of a state may hold, whatever the stream's
// size: a stream that cannot tell its size (not seekable) is still kept from
// a count no state ever holds.
inline constexpr int64_t kMaxStateCount = int64_t{1} << 20;

// Whether count entries of at least entryBytes bytes (binary) or characters
// (text) can follow: not below 0, not above kMaxStateCount and no more than
// the rest of the stream holds where it can tell.
inline bool StateCountFits(std::istream& in, int64_t count, int64_t entryBytes)
{
    if (count < 0 || count > kMaxStateCount)
        return false;
    if (count == 0)
        return true;
    const int64_t left = StateBytesLeft(in);
    return left < 0 || count <= left / entryBytes;
}

// A list's count followed by entries of at least entryBytes bytes each;
// false and the stream failed when it is cut short or does not fit
// (StateCountFits).
template <typename Count>
bool ReadStateCount(std::istream& in, Count& count, int64_t entryBytes)
{
    static_assert(std::is_same_v<Count, uint32_t> || std::is_same_v<Count, int32_t>);
    Count read = 0;
    bool got = false;
    if constexpr (std::is_same_v<Count, uint32_t>)
        got = ImageStream::ReadU32(in, read);
    else
        got = ImageStream::ReadI32(in, read);
    if (!got)
        return false;
    if (!StateCountFits(in, read, entryBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    count = read;
    return true;
}

// Keeps a stream in the "C" locale while a text state is written or read.
class StateLocale
{
public:
    explicit StateLocale(std::ios_base& stream) : mStream(stream), mOld(stream.imbue(std::locale::classic())) {}
    ~StateLocale() { mStream.imbue(mOld); }
    StateLocale(const StateLocale&) = delete;
    StateLocale& operator=(const StateLocale&) = delete;

private:
    std::ios_base& mStream;
    std::locale mOld;
};

// One value of a text state: its text form, a newline and a flush.
template <typename T>
void WriteStateLine(std::ostream& out, const T& value)
{
    out << value << '\n';
    out.flush();
}

// A float of a text state in the stream's general form (six significant
// digits at most).
inline void WriteStateFloatLine(std::ostream& out, float value)
{
    WriteFloatText(out, value);
    out << '\n';
    out.flush();
}

// A flag of a text state: any non-zero integer is true. Unchanged when the
// stream fails.
inline void ReadStateTextFlag(std::istream& in, bool& flag)
{
    int value = 0;
    if (in >> value)
        flag = value != 0;
}
