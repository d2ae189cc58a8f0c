/*
 * Reads NUL-ended names from a state stream and checks section names, failing the stream on a
 * mismatch so that later reads fail too.
 */
#include "world/StateFields.h"

#include "core/LogStream.h"

bool ReadStateName(std::istream& in, std::string& name, size_t maxLength, LongStateName longer)
{
    name.clear();
    char c = 0;
    while (in.get(c)) {
        if (c == '\0')
            return true;
        // The NUL is tested first, so a name of exactly maxLength passes. With a limit of 3,
        // kIsCut turns abcd into abc.
        if (name.size() < maxLength)
            name.push_back(c);
        else if (longer == LongStateName::kFails)
            return false;
    }
    return false;
}

bool ReadStateSection(std::istream& in, const char* expected, size_t maxLength)
{
    std::string name;
    const bool ended = ReadStateName(in, name, maxLength, LongStateName::kFails);
    if (ended && name == expected)
        return true;
    const char* found = ended ? "another name stands there"
                        : in.eof() ? "the file ends"
                                   : "the name is too long";
    LogLine(std::string("Journal section ") + expected + " expected: " + found);
    in.setstate(std::ios::failbit);
    return false;
}
