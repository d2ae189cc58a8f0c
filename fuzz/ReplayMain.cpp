// Runs a fuzz target over every file of its seed corpus, so that the normal
// test run catches regressions on the inputs that once mattered.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ReplayTable.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s target corpus-folder\n", argv[0]);
        return 2;
    }
    const ReplayTarget* target = kReplayTargets;
    while (target->name != nullptr && std::strcmp(target->name, argv[1]) != 0)
        ++target;
    if (target->name == nullptr) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(argv[2], ec)) {
        std::fprintf(stderr, "no corpus folder %s\n", argv[2]);
        return 1;
    }
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[2])) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->run(bytes.data(), bytes.size());
        ++count;
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
