// The model list's bounded reader, the side's variant patch and the names
// the preview builds from a template.
#include <gtest/gtest.h>

#include <string>

#include "screens/ModelList.h"

namespace {

// A failed read must leave the caller's ModelLine as it was, so the text is judged in full before
// anything is stored.
TEST(ModelListTest, ReadsTheFirstModelLineOnly)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
        uint16_t first;
        uint16_t second;
        const char* fileName;
    };
    const std::string longName(5000, 'k');
    // The keyword matches in upper or lower case but only as a whole word: MODEL is read, models
    // and model0 are not. Both numbers must fit uint16_t, so 65535 passes and 65536 fails. The NUL
    // case gives its length, 20, because a plain literal would end at the NUL and test a different
    // text.
    const Case cases[] = {
        {"plain", "model 0 0 Vehicles\\tank.kit\n", true, 0, 0, "Vehicles\\tank.kit"},
        {"words before, upper case", "# kit list\nMODEL 1 2 tank.kit\r\nmodel 2 2 other.kit\n", true, 1, 2, "tank.kit"},
        {"blanks inside the name kept, trailing cut", "model 3 4   My Tank.kit  \t\r\n", true, 3, 4, "My Tank.kit"},
        {"name on the next line", "model 0 1\n tank.kit", true, 0, 1, "tank.kit"},
        {"largest numbers", "model 65535 65535 a.kit", true, 65535, 65535, "a.kit"},
        {"no model line", "models 0 0 tank.kit\nmodel0 0 tank.kit\n", false, 0, 0, ""},
        {"empty", "", false, 0, 0, ""},
        {"number above 65535", "model 65536 0 tank.kit\n", false, 0, 0, ""},
        {"long number", "model 99999999999999999999 0 tank.kit\n", false, 0, 0, ""},
        {"negative number", "model -1 0 tank.kit\n", false, 0, 0, ""},
        {"missing name", "model 0 0\n", false, 0, 0, ""},
        {"missing number", "model 0 tank.kit\n", false, 0, 0, ""},
        {"name too long", "model 0 0 " + longName + "\n", false, 0, 0, ""},
        {"name with a NUL", std::string("model 0 0 ta\0nk.kit\n", 20), false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ModelList::ModelLine line;
        // A marker to show whether a refused line wrote to the result.
        line.fileName = "unchanged";
        EXPECT_EQ(ModelList::ReadModelLine(c.text.data(), c.text.size(), c.name, line), c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(line.fileName, "unchanged") << c.name;
            continue;
        }
        EXPECT_EQ(line.first, c.first) << c.name;
        EXPECT_EQ(line.second, c.second) << c.name;
        EXPECT_EQ(line.fileName, c.fileName) << c.name;
    }
    ModelList::ModelLine line;
    // The length of 10 claims text that is not there; the null pointer must be refused before any
    // byte is read.
    EXPECT_FALSE(ModelList::ReadModelLine(nullptr, 10, "null", line));
}

// Side 1 looks for a w and side 2 for an f; the character before it becomes 5 and the one after it
// 0, so t72w1.kit turns into t75w0.kit for side 1. The last such letter counts: af1f2.kit becomes
// af5f0.kit, where the first f would have given 5f0f2.kit.
TEST(ModelListTest, VariantPatchNeedsBothNeighbours)
{
    struct Case
    {
        const char* name;
        int side;
        const char* patched;
    };
    // The neighbours need not be digits: wolf.kit gives up its l and its dot.
    const Case cases[] = {
        {"t72w1.kit", 1, "t75w0.kit"},
        {"t72w1.kit", 2, "t72w1.kit"},
        {"wolf.kit", 2, "wo5f0kit"},
        {"af1f2.kit", 2, "af5f0.kit"},
        {"tankw", 1, "tankw"},
        {"wtank.kit", 1, "wtank.kit"},
        {"w", 1, "w"},
        {"f", 2, "f"},
        {"", 1, ""},
        {"tank.kit", 1, "tank.kit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelList::PatchVariant(c.name, c.side), c.patched) << c.name << " side " << c.side;
}

TEST(ModelListTest, ListAndKitNames)
{
    struct ListCase
    {
        const char* modelList;
        int side;
        const char* file;
    };
    // Side 0 shares the Fall list with side 2, and a name already ending in .rsc gets no season.
    const ListCase lists[] = {
        {"tank", 1, "tank-Winter.rsc"},  {"tank", 2, "tank-Fall.rsc"}, {"tank", 0, "tank-Fall.rsc"},
        {"tank.rsc", 1, "tank.rsc"},     {"failhere", 1, ""},          {"", 2, ""},
    };
    for (const ListCase& c : lists)
        EXPECT_EQ(ModelList::ListFileName(c.modelList, c.side), c.file) << c.modelList << " " << c.side;
    EXPECT_EQ(ModelList::ListFileName(nullptr, 1), "");

    struct KitCase
    {
        const char* fileName;
        const char* path;
    };
    // The name is lower-cased, the Models prefix is not. Parent steps, a leading backslash or a
    // drive give an empty path.
    const KitCase kits[] = {
        {"Vehicles\\Tank.KIT", "Models\\vehicles\\tank.kit"},
        {"tank.kit", "Models\\tank.kit"},
        {"..\\..\\etc\\passwd", ""},
        {"\\abs.kit", ""},
        {"c:\\abs.kit", ""},
        {"", ""},
    };
    for (const KitCase& c : kits)
        EXPECT_EQ(ModelList::KitPath(c.fileName), c.path) << c.fileName;
}

} // namespace
