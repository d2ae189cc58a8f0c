/*
 * Writes an elevation layer section to a file, reads it back with QVEFile::ReadElevationLayerData
 * and checks whether it is accepted. Each case starts from a Layer whose defaults form a valid
 * section and changes the fields under test, so a refusal can be traced to that change. Accepted
 * sections are then compared field by field with what was written.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/MissionWriter.h"
#include "terrain/QVEFile.h"

namespace {

// The written section always holds one material and one transition. The two count fields change
// just the stored numbers, which lets a case claim entries that are not there.
struct Layer
{
    std::string terrain = "Sample.tgf";
    int32_t first = QVEFile::kMinMapCells, second = QVEFile::kMinMapCells;
    int32_t materialCount = 1;
    std::string texture = "grass";
    int32_t transitionCount = 1;
    // The marker is -2 because -1 is itself a bad length that a case has to store.
    int32_t nameLength = -2; // the name's own length
    std::string transitionName = "trans";
    size_t mapBytes = QVEFile::kMinMapCells * QVEFile::kMinMapCells / 4;

    fixtures::MissionWriter Bytes() const
    {
        const fixtures::MissionWriter::ElevationTransition transition{0x02030302, transitionName, nameLength};
        const fixtures::MissionWriter::ElevationMaterial material{"Grass", 7, texture};
        fixtures::MissionWriter writer;
        writer.ElevationLayer(terrain, first, second, {material}, {transition}, std::vector<uint8_t>(mapBytes, 1));
        // Stored counts that disagree with the one material and transition.
        std::vector<uint8_t> bytes = writer.Data();
        // Overwrites four bytes with the value, lowest byte first; the cast to unsigned keeps the
        // shifts well defined for negative counts.
        const auto patch = [&bytes](size_t at, int32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        };
        // The material count sits at byte 264, after 256 bytes and the two map sizes. The
        // transition count follows at 336, past that count and one 68-byte material, so the offset
        // holds just while a single material is written.
        if (materialCount != 1)
            patch(256 + 8, materialCount);
        if (transitionCount != 1)
            patch(256 + 8 + 4 + 68, transitionCount);
        return fixtures::MissionWriter().Bytes(bytes);
    }
};

} // namespace

TEST(QVEElevationLayerTest, SectionIsReadBounded)
{
    struct Case
    {
        const char* name;
        void (*change)(Layer&);
        bool ok;
    };
    // A quadrant is 64 cells wide, so 192 cells make 3 quadrants, 4096 make 64 and 4160 make 65.
    // The map takes a quarter byte per cell: 102400 x 1 needs exactly the 25600 bytes it gets, so
    // its shape alone must refuse it. Squaring 2^31-1 does not fit 32 bits, so such a size must
    // not reach a plain 32-bit product.
    const Case cases[] = {
        {"valid", [](Layer&) {}, true},
        {"empty terrain name ends the section", [](Layer& l) { l.terrain.clear(); }, true},
        {"name of 511 bytes", [](Layer& l) { l.transitionName = std::string(511, 't'); }, true},
        {"name of 512 bytes", [](Layer& l) { l.transitionName = std::string(512, 't'); }, false},
        {"name past the bytes left", [](Layer& l) { l.nameLength = 400; }, false},
        {"name length -1", [](Layer& l) { l.nameLength = -1; }, false},
        {"material count -1", [](Layer& l) { l.materialCount = -1; }, false},
        {"material count 2^31-1", [](Layer& l) { l.materialCount = INT_MAX; }, false},
        {"transition count 2^31-1", [](Layer& l) { l.transitionCount = INT_MAX; }, false},
        {"terrain name leaves its folder", [](Layer& l) { l.terrain = "..\\x.tgf"; }, false},
        {"terrain name with a drive", [](Layer& l) { l.terrain = "c:x.tgf"; }, false},
        {"texture name with a separator", [](Layer& l) { l.texture = "a/b"; }, false},
        {"material map past the file", [](Layer& l) { l.first = l.second = 4000; }, false},
        {"material map short", [](Layer& l) { l.mapBytes -= 1; }, false},
        // The map sizes the quadrant file allows: a square of 3 to 64 quadrants.
        {"64 quadrants", [](Layer& l) { l.first = l.second = 4096, l.mapBytes = 4096 * 4096 / 4; }, true},
        {"102400 x 1 fits its bytes", [](Layer& l) { l.first = 102400, l.second = 1, l.mapBytes = 25600; }, false},
        {"not square", [](Layer& l) { l.second = 256, l.mapBytes = 192 * 256 / 4; }, false},
        {"under 3 quadrants", [](Layer& l) { l.first = l.second = 128, l.mapBytes = 128 * 128 / 4; }, false},
        {"over 64 quadrants", [](Layer& l) { l.first = l.second = 4160, l.mapBytes = 4160 * 4160 / 4; }, false},
        {"negative", [](Layer& l) { l.first = l.second = -192, l.mapBytes = 0; }, false},
        {"2^31-1", [](Layer& l) { l.first = l.second = INT_MAX, l.mapBytes = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        c.change(layer);
        FILE* file = layer.Bytes().OpenForReading();
        ASSERT_NE(file, nullptr);
        CapturedLog log;
        // A new reader and a new result per case keep one case's data from passing for the next
        // one's.
        QVEFile reader;
        ElevationLayer read;
        // A mismatch here does not stop the test, so the file is still closed below.
        EXPECT_EQ(reader.ReadElevationLayerData(file, read, true), c.ok);
        std::fclose(file);
        if (c.ok && layer.terrain.empty()) {
            // The extent is filled in even when the section ends at the empty name: 16 units per
            // cell of the first size, so 4096 cells would give 65536.
            EXPECT_EQ(read.extent, layer.first * 16);
        }
        if (c.ok && !layer.terrain.empty()) {
            EXPECT_EQ(read.terrainName, "Sample.tgf");
            EXPECT_EQ(read.extent, layer.first * 16);
            // The size is asserted before the element is read, as indexing an empty vector would
            // be undefined.
            ASSERT_EQ(read.materials.size(), 1u);
            EXPECT_EQ(read.materials[0].texture, "grass");
            EXPECT_EQ(read.materials[0].value, 7);
            ASSERT_EQ(read.transitions.size(), 1u);
            EXPECT_EQ(read.transitions[0].code, 0x02030302);
            EXPECT_EQ(read.materialMap.size(), layer.mapBytes);
        }
    }
}
