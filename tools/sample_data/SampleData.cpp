/*
 * Turns text and canvases into bytes and puts them on disk through a single routine. WriteText and
 * WriteBmp build a byte vector and hand it to WriteFile, which makes the folders, replaces an
 * existing file and reports failure.
 */
#include "tools/sample_data/SampleData.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "fixtures/ImageWriter.h"
#include "tools/sample_data/Canvas.h"

namespace sampledata {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after closing, because stream errors stick: a failed open, write or final flush
    // shows up here, as does a folder that could not be made.
    if (!out) {
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool WriteBmp(const std::filesystem::path& path, const Canvas& canvas)
{
    fixtures::BmpLayout layout;
    layout.width = canvas.Width();
    layout.height = canvas.Height();
    layout.bitCount = 24;
    layout.writeSizeImage = true;
    return WriteFile(path, fixtures::BuildBmp(layout, canvas.Pixels()));
}

} // namespace sampledata
