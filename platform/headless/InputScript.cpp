#include "platform/headless/InputScript.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>


namespace {

// Bytes read from the file in one pump at most.
constexpr size_t kReadLimit = 64 * 1024;

uint64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Each line taken is reported on standard error, whatever the debugger
// output shows there: whoever drives the program waits for these lines.
void Say(const std::string& text)
{
    std::fputs(("Input script: " + text + "\n").c_str(), stderr);
}

// A whole decimal or 0x number in [low, high].
bool ReadNumber(const std::string& word, long low, long high, long* value)
{
    if (word.empty() || word.size() > 12)
        return false;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || number < low || number > high)
        return false;
    *value = number;
    return true;
}

struct NamedKey
{
    const char* name;
    int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},      {"SPACE", VK_SPACE},
    {"BACK", VK_BACK},     {"DELETE", VK_DELETE}, {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},
    {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"HOME", VK_HOME},    {"END", VK_END},
    {"PRIOR", VK_PRIOR},   {"NEXT", VK_NEXT},     {"SHIFT", VK_SHIFT},  {"CONTROL", VK_CONTROL},
    {"MENU", VK_MENU},
};

} // namespace

InputScript::InputScript(std::string path) : mPath(std::move(path)) {}

InputScript::~InputScript()
{
    if (mFile >= 0)
        ::close(mFile);
}

int InputScript::KeyCode(const std::string& name)
{
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
    }
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const NamedKey& key : kNamedKeys)
        if (upper == key.name)
            return key.code;
    long number = 0;
    if (upper.size() >= 2 && upper[0] == 'F' && ReadNumber(upper.substr(1), 1, 12, &number))
        return VK_F1 + static_cast<int>(number) - 1;
    if (ReadNumber(name, 1, 254, &number))
        return static_cast<int>(number);
    return 0;
}

void InputScript::ReadNewLines()
{
    if (mFile < 0)
        mFile = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (mFile < 0)
        return;
    const int fd = mFile;
    char buffer[4096];
    size_t total = 0;
    while (total < kReadLimit) {
        const ssize_t got = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(mOffset));
        if (got <= 0)
            break;
        mOffset += static_cast<uint64_t>(got);
        total += static_cast<size_t>(got);
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (!mDroppingLongLine) {
                    if (!mPartial.empty() && mPartial.back() == '\r')
                        mPartial.pop_back();
                    mPending.push_back(mPartial);
                }
                mPartial.clear();
                mDroppingLongLine = false;
            } else if (!mDroppingLongLine) {
                if (mPartial.size() >= kMaxLine) {
                    Say("cannot read a line longer than " + std::to_string(kMaxLine) + " bytes");
                    mPartial.clear();
                    mDroppingLongLine = true;
                } else {
                    mPartial += c;
                }
            }
        }
    }
}

void InputScript::Pump(HWND window)
{
    ReadNewLines();
    // Whoever waits for a line's report reads what the lines before it did:
    // their events are handled first, however many a frame takes.
    if (HasQueuedInput())
        return;
    if (mFramesToWait > 0) {
        --mFramesToWait;
        return;
    }
    while (mNext < mPending.size()) {
        if (mWaitUntil != 0) {
            if (SteadyMilliseconds() < mWaitUntil)
                return;
            mWaitUntil = 0;
        }
        const std::string line = mPending[mNext++];
        if (line.empty() || line[0] == '#')
            continue;
        if (!Perform(line, window))
            Say("cannot read " + line);
        if (mFramesToWait > 0 || mWaitUntil != 0)
            break;
    }
    if (mNext == mPending.size()) {
        mPending.clear();
        mNext = 0;
    }
}

bool InputScript::Perform(const std::string& line, HWND window)
{
    std::istringstream words(line);
    std::string command;
    words >> command;

    if (command == "text") {
        const size_t start = line.find("text") + 5;
        Say(line);
        for (size_t i = start; i < line.size(); ++i) {
            PlatformInputEvent event;
            event.kind = PlatformInputEvent::kText;
            event.window = window;
            event.character = static_cast<unsigned char>(line[i]);
            DeliverInputEvent(event);
        }
        return true;
    }

    std::string first;
    std::string second;
    std::string extra;
    words >> first >> second;
    if (words >> extra)
        return false;

    if (command == "frames" || command == "sleep") {
        long count = 0;
        if (!second.empty() || !ReadNumber(first, 0, 600000, &count))
            return false;
        Say(line);
        if (command == "frames")
            mFramesToWait = static_cast<int>(count);
        else if (count > 0)
            mWaitUntil = SteadyMilliseconds() + static_cast<uint64_t>(count);
        return true;
    }

    if (command == "key" || command == "keydown" || command == "keyup") {
        const int code = second.empty() ? KeyCode(first) : 0;
        if (code == 0)
            return false;
        Say(line);
        PlatformInputEvent event;
        event.window = window;
        event.virtualKey = code;
        if (command != "keyup") {
            event.kind = PlatformInputEvent::kKeyDown;
            DeliverInputEvent(event);
        }
        if (command != "keydown") {
            event.kind = PlatformInputEvent::kKeyUp;
            DeliverInputEvent(event);
        }
        return true;
    }

    long x = 0;
    long y = 0;
    if (!ReadNumber(first, -32768, 32767, &x) || !ReadNumber(second, -32768, 32767, &y))
        return false;
    PlatformInputEvent event;
    event.window = window;
    event.x = static_cast<int>(x);
    event.y = static_cast<int>(y);
    const auto button = [&](PlatformInputEvent::Kind kind, int which) {
        event.kind = kind;
        event.button = which;
        DeliverInputEvent(event);
    };
    if (command == "move") {
        Say(line);
        button(PlatformInputEvent::kMouseMove, 0);
    } else if (command == "click" || command == "rclick") {
        Say(line);
        const int which = command == "click" ? VK_LBUTTON : VK_RBUTTON;
        button(PlatformInputEvent::kMouseMove, 0);
        button(PlatformInputEvent::kMouseButtonDown, which);
        button(PlatformInputEvent::kMouseButtonUp, which);
    } else if (command == "ldown" || command == "rdown") {
        Say(line);
        button(PlatformInputEvent::kMouseMove, 0);
        button(PlatformInputEvent::kMouseButtonDown, command == "ldown" ? VK_LBUTTON : VK_RBUTTON);
    } else if (command == "lup" || command == "rup") {
        Say(line);
        button(PlatformInputEvent::kMouseMove, 0);
        button(PlatformInputEvent::kMouseButtonUp, command == "lup" ? VK_LBUTTON : VK_RBUTTON);
    } else {
        return false;
    }
    return true;
}
