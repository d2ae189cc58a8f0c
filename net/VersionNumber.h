// A program version on the wire: major, minor and an optional letter.
#pragma once

#include <cstdint>
#include <string>

class CommBuffer;

class VersionNumber
{
public:
    VersionNumber() = default;
    VersionNumber(uint8_t major, uint8_t minor, char letter = 0) : mMajor(major), mMinor(minor), mLetter(letter) {}
    explicit VersionNumber(const char* text);
    virtual ~VersionNumber() = default;

    // Reads "major.minor[letter]": up to three digits, a point, up to two
    // digits and the very next character as the letter. False (value
    // unchanged) for a null text, a major above 255 or a minor above 99;
    // text that does not match gives 0.0.
    bool Parse(const char* text);

    bool Write(CommBuffer& buffer) const;
    bool Read(CommBuffer& buffer);

    // "001.01" or "001.01b". Returned by value, not in a shared buffer.
    std::string ToString() const;

    uint8_t Major() const { return mMajor; }
    uint8_t Minor() const { return mMinor; }
    char Letter() const { return mLetter; }

    bool operator==(const VersionNumber& other) const
    {
        return mMajor == other.mMajor && mMinor == other.mMinor && mLetter == other.mLetter;
    }

private:
    uint8_t mMajor = 0;
    uint8_t mMinor = 0;
    char mLetter = 0;
};
