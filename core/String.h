// The program's own text type: a heap buffer of bytes ending in a zero byte,
// plus the size of that buffer. A String may have no buffer at all, which is
// not the same as holding an empty text.
#pragma once

#include <cstdint>
#include <iosfwd>

class String
{
public:
    // Longest word the text extraction (operator>>) keeps; the rest of a
    // longer word is consumed and dropped.
    static constexpr int kMaxTextWord = 1023;
    // Largest stored capacity ReadString accepts.
    static constexpr uint32_t kMaxStoredCapacity = 16u * 1024u * 1024u;

    String();
    String(const char* text);
    String(const String& other);
    virtual ~String();

    // No move operations on purpose: every copy duplicates the bytes with an
    // exact-size buffer, and moved-from Strings would change stored capacities.

    String& operator=(const char* text);
    String& operator=(const String& other);

    // Copies the text; a null text frees the buffer. The buffer is kept when
    // it is large enough, and zero-filled before the copy.
    void Assign(const char* text);
    // Replaces the buffer by n zero bytes (n > 0); the text is lost.
    void Reserve(int n);
    // Zeroes every byte of the buffer; the capacity stays.
    void Clear();

    int Length() const;
    int Capacity() const { return mCapacity; }
    // The byte at index i; 0 without a buffer or outside it.
    char operator[](int i) const;

    // The buffer itself (null without buffer).
    operator const char*() const { return mData; }
    // Writable buffer for functions that fill text after a Reserve; they may
    // use Capacity() bytes. A hidden zero byte follows the buffer.
    char* GetBuffer() { return mData; }

    String& operator+=(char c);
    String& operator+=(const char* text);
    String& operator+=(const String& other);

    // First index at or after start holding c, or -1.
    int Find(int start, char c) const;
    bool StartsWith(const String& prefix) const;
    bool EndsWith(const String& suffix) const;
    // Lower-cases A to Z in place; returns the buffer.
    char* ToLower();

    String Mid(int start, int count) const;
    String Left(int n) const;
    String Right(int n) const;

    bool operator==(const String& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const String& other) const { return Compare(other) < 0; }
    bool operator<=(const String& other) const { return Compare(other) <= 0; }
    bool operator>(const String& other) const { return Compare(other) > 0; }
    bool operator>=(const String& other) const { return Compare(other) >= 0; }

    // Binary stored form: int32 little-endian capacity, then that many bytes.
    // Returns the stream's good state.
    bool WriteString(std::ostream& out) const;
    // Reads the stored form. A short or oversized record sets the stream's
    // failbit, logs one line, leaves the String unchanged and returns false.
    bool ReadString(std::istream& in);

    friend String operator+(const String& left, const char* right);
    friend String operator+(const char* left, const String& right);
    friend String operator+(const String& left, const String& right);
    // Adding a number or a character would silently do pointer arithmetic
    // through the text-pointer conversion.
    friend String operator+(const String& left, char right) = delete;
    friend String operator+(const String& left, int right) = delete;

    friend bool operator==(const char* text, const String& s) { return s == text; }
    friend bool operator!=(const char* text, const String& s) { return !(s == text); }

    // Text form: the bytes of the text only.
    friend std::ostream& operator<<(std::ostream& out, const String& s);
    // One whitespace-delimited word. On failure the String is unchanged.
    friend std::istream& operator>>(std::istream& in, String& s);

protected:
    // -1, 0 or 1; a String without buffer sorts before every other String.
    int Compare(const String& other) const;
    // Frees the buffer and allocates n zero bytes (plus a hidden terminator).
    void Allocate(int n);
    void Free();

    char* mData;
    int32_t mCapacity;
};

// Free forms of the stored-form functions; each returns the stream, whose
// state tells success.
std::ostream& WriteString(std::ostream& out, const String& s);
std::istream& ReadString(std::istream& in, String& s);
