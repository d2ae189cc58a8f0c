// Feeds arbitrary bytes to the String readers: the binary stored form (read
// record after record) and the text word extraction.
#include "core/String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckString(String& s)
{
    const char* data = s;
    Check((data == nullptr) == (s.Capacity() == 0));
    Check(s.Length() <= s.Capacity());
    if (data)
        Check(data[s.Capacity()] == 0); // the hidden terminator
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes, std::ios::binary);
        String s("seed text");
        for (int records = 0; records < 64; ++records) {
            const String before(s);
            const int capacityBefore = s.Capacity();
            if (!s.ReadString(in)) {
                Check(in.fail());
                Check(s == before && s.Capacity() == capacityBefore);
                break;
            }
            CheckString(s);
            // What was read writes back and reads again to the same text.
            std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
            Check(s.WriteString(io));
            String again;
            Check(again.ReadString(io));
            Check(again.Length() == s.Length());
            const char* a = again;
            const char* b = s;
            Check(s.Length() == 0 || std::memcmp(a, b, static_cast<size_t>(s.Length())) == 0);
        }
    }
    {
        std::istringstream in(bytes);
        String word;
        while (in >> word) {
            CheckString(word);
            // A word may start with a zero byte, which leaves an empty text.
            Check(word.Length() <= String::kMaxTextWord);
            Check(static_cast<const char*>(word) != nullptr);
        }
    }
    return 0;
}
