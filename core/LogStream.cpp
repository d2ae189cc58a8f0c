#include "core/LogStream.h"
#include "core/LogHold.h"

#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {
constexpr int kLineBufferSize = 4096;
char gLineBuffer[kLineBufferSize];
} // namespace

LogStream gLogStream(gLineBuffer, kLineBufferSize);

// The last byte is kept back for the terminating zero.
LogStream::LineBuffer::LineBuffer(char* buffer, int size)
{
    setp(buffer, buffer + (size > 0 ? size - 1 : 0));
}

LogStream::LogStream(char* buffer, int size)
    : std::ostream(nullptr), mBuf(buffer, size), mLineBuffer(buffer), mSize(size)
{
    rdbuf(&mBuf);
}

LogStream::~LogStream()
{
    Close();
    mLineBuffer = nullptr;
    mLineCallback = nullptr;
}

void LogStream::Close()
{
    if (mFileOpen) {
        mFile.close();
        mFileOpen = false;
    }
}

void LogStream::Open(const char* fileName)
{
    Close();
    mFile.clear();
    // Binary mode: line ends are written as CR LF by Flush, as in a text-mode
    // file of the original platform.
    errno = 0;
    mFile.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!mFile.is_open()) {
        const int error = errno;
        const std::string name = fileName != nullptr ? fileName : "";
        std::error_code failed;
        const std::filesystem::path folder = std::filesystem::absolute(name, failed).parent_path();
        *this << "Unable to open the file [" << name << "] in the folder " << folder.string() << ": "
              << (error != 0 ? std::strerror(error) : "unknown reason") << "\n";
        Flush();
        return;
    }
    mFileOpen = true;
}

namespace {

std::vector<std::string>* gHeldLogLines = nullptr;

} // namespace

std::vector<std::string>* HoldLogLines(std::vector<std::string>* held)
{
    std::vector<std::string>* previous = gHeldLogLines;
    gHeldLogLines = held;
    return previous;
}

void LogStream::Flush()
{
    if (mLineBuffer == nullptr || mSize <= 0)
        return;
    // A line that ran past the buffer was cut at its end; it is still written
    // and the stream accepts text again for the next line.
    const std::streamsize used = mBuf.Used();
    mLineBuffer[used] = '\0';
    // Paths are built Windows-style throughout; the log shows them as this
    // system spells them.
    std::replace(mLineBuffer, mLineBuffer + used, '\\', '/');

    if (gHeldLogLines != nullptr) {
        gHeldLogLines->emplace_back(mLineBuffer);
        mBuf.Rewind();
        clear();
        return;
    }
    if (mFileOpen && mFile.good()) {
        const char* start = mLineBuffer;
        const char* end = mLineBuffer + std::strlen(mLineBuffer);
        for (const char* p = mLineBuffer; p != end; ++p) {
            if (*p == '\n') {
                mFile.write(start, p - start);
                mFile.write("\r\n", 2);
                start = p + 1;
            }
        }
        mFile.write(start, end - start);
        mFile.flush();
    }
    if (mDebuggerOutput)
        OutputDebugStringA(mLineBuffer);
    if (mLineCallback != nullptr)
        mLineCallback(mLineBuffer);

    mBuf.Rewind();
    clear();
}

void LogLine(std::string_view text)
{
    gLogStream << text << "\n";
    gLogStream.Flush();
}
