// Tokenizer throughput on a large token file, the one-parser-per-line use of
// the layout reader, and the cost of resolving mixed-case paths.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/Parser.h"
#include "platform/win32/FileSystem.h"

namespace {

// About 10 MB of string-table-like text with comments and CR LF line ends.
const std::string& TokenFile()
{
    static const std::string text = [] {
        std::string t;
        int i = 0;
        while (t.size() < 10u * 1024u * 1024u) {
            t += "Key" + std::to_string(i) + "\t\"A display text with blanks " + std::to_string(i) + "\"";
            t += (i % 8 == 0) ? " // a comment\r\n" : "\r\n";
            ++i;
        }
        return t;
    }();
    return text;
}

void BM_ParserTokenFile(benchmark::State& state)
{
    const std::string& text = TokenFile();
    for (auto _ : state) {
        std::istringstream in(text);
        Parser parser(in);
        size_t tokens = 0;
        while (parser.GetToken())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParserTokenFile)->Unit(benchmark::kMillisecond);

void BM_ParserPerLine(benchmark::State& state)
{
    const std::string line = "VButton set_text \"Quit Game\" set_font arial.fnt 2 // hot key";
    std::istringstream in;
    for (auto _ : state) {
        // One stream reused: the layout reader need not build a stream a line.
        in.clear();
        in.str(line);
        Parser parser(in);
        while (parser.GetToken())
            benchmark::DoNotOptimize(parser.mToken[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ParserPerLine);

struct ResolveTree
{
    ResolveTree()
    {
        root = std::filesystem::temp_directory_path() / ("brannoch-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Text" / "English");
        for (int i = 0; i < 200; ++i)
            std::filesystem::create_directories(root / "Text" / ("Other" + std::to_string(i)));
        std::fclose(std::fopen((root / "Text" / "English" / "MiscStrings.TXT").c_str(), "w"));
        win = ToWindowsPath(root.string());
    }
    ~ResolveTree() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    std::string win;
};

void BM_ResolveExactCase(benchmark::State& state)
{
    static ResolveTree tree;
    const std::string path = tree.win + "\\Text\\English\\MiscStrings.TXT";
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolvePath(path.c_str()));
}
BENCHMARK(BM_ResolveExactCase);

void BM_ResolveOtherCase(benchmark::State& state)
{
    static ResolveTree tree;
    // Two components miss their exact spelling in a folder of 201 entries.
    const std::string path = tree.win + "\\Text\\english\\miscstrings.txt";
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolvePath(path.c_str()));
}
BENCHMARK(BM_ResolveOtherCase);

} // namespace
