// script_asm: assembles a mission script source into its compiled section,
// or lists a section (a bare section file or a mission file's) back.
//
//   script_asm SOURCE OUTPUT
//   script_asm --list FILE      (a .qve mission file or a bare section)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/ScriptVM.h"
#include "tools/ScriptAssembler/ScriptAssembler.h"

namespace {

// A small command line around the assembler and the lister. The arguments select one of two paths:
// a source is read whole, assembled and written out, or a section is loaded into a machine and
// printed to standard output. For listing, the file name's ending alone decides whether the
// section is looked for inside a mission file or the whole file is taken as the section. Messages
// go to standard error, which keeps a redirected listing free of them.
bool EndsWithQve(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".qve";
}

int List(const std::string& path)
{
    ScriptVM vm;
    std::string error;
    int32_t missionBlock = -1;
    if (EndsWithQve(path)) {
        if (!script_asm::LoadMissionScript(path.c_str(), vm, missionBlock, error)) {
            std::cerr << "script_asm: " << path << ": " << error << "\n";
            return 1;
        }
        // Written as a comment line, so the output can still be fed to the assembler.
        std::cout << "# mission block " << missionBlock << "\n";
    } else {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set without end of file, and that is
        // what this catches.
        if (!in.good() && !in.eof()) {
            std::cerr << "script_asm: cannot read " << path << "\n";
            return 1;
        }
        if (!vm.Load(bytes.data(), bytes.size(), -1)) {
            std::cerr << "script_asm: " << path << ": not a script section (see the log)\n";
            return 1;
        }
    }
    std::cout << script_asm::List(vm);
    return 0;
}

int Assemble(const std::string& sourcePath, const std::string& outputPath)
{
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << "script_asm: cannot open " << sourcePath << "\n";
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::vector<uint8_t> section;
    std::string error;
    if (!script_asm::Assemble(source.str(), section, error)) {
        // The error text begins with the line number, so the path goes in front of it.
        std::cerr << sourcePath << ":" << error << "\n";
        return 1;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));
    // Closed before the test because buffered bytes may reach the disk only now, and a failure
    // then must count.
    out.close();
    if (!out) {
        std::cerr << "script_asm: cannot write " << outputPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Returns 0 on success, 1 when the work failed and 2 for wrong arguments. The list option is
// tested first because both forms have the same number of arguments.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--list")
        return List(argv[2]);
    if (argc == 3)
        return Assemble(argv[1], argv[2]);
    std::cerr << "usage: script_asm SOURCE OUTPUT | script_asm --list FILE\n";
    return 2;
}
