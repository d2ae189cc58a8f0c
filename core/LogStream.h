// The one diagnostic log. Writers stream a line's pieces into gLogStream,
// end it with "\n" and call Flush(), which hands the finished line to the log
// file, the debugger output and the optional callback.
#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string_view>

class LogStream : public std::ostream
{
public:
    using LineCallback = void (*)(const char* text);

    LogStream(char* buffer, int size);
    ~LogStream() override;

    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // Opens the log file, truncating it. On failure one line naming the
    // file, its folder (absolute) and the reason goes to the other outputs
    // and the log goes on without a file.
    void Open(const char* fileName);

    // Finishes the current line and empties the buffer.
    void Flush();

    bool IsFileOpen() const { return mFileOpen; }
    // Closes the file (program exit, and tests that reopen the log).
    void Close();

private:
    // A put area over the caller's array that never grows. sync() does
    // nothing, so std::endl and flush() do not finish a line.
    class LineBuffer : public std::streambuf
    {
    public:
        LineBuffer(char* buffer, int size);
        char* Begin() const { return pbase(); }
        std::streamsize Used() const { return pptr() - pbase(); }
        void Rewind() { setp(pbase(), epptr()); }

    protected:
        int_type overflow(int_type) override { return traits_type::eof(); }
        int sync() override { return 0; }
    };

    LineBuffer mBuf;
    char* mLineBuffer;
    int mSize;
    bool mFileOpen = false;
    std::ofstream mFile;
    bool mDebuggerOutput = true;
    LineCallback mLineCallback = nullptr;
};

extern LogStream gLogStream;

// Writes text as one whole line of the log (its end added) and flushes it.
void LogLine(std::string_view text);
