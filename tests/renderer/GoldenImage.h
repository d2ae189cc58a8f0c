// Reference images of the software drawers: 16-bit pixels expanded to
// 8-bit RGB and kept as binary PPM files in tests/renderer/golden/. A run
// with BRANNOCH_UPDATE_GOLDEN=1 writes the images instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

// 5-6-5 (or 5-5-5) pixels to RGB bytes, each channel widened by repeating
// its top bits.
inline std::vector<uint8_t> ToRgb(const std::vector<uint16_t>& pixels, bool is555)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint16_t p : pixels) {
        int r, g, b;
        if (is555) {
            r = (p >> 10) & 31;
            g = (p >> 5) & 31;
            b = p & 31;
            // Five bits become eight: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132, so full
            // intensity stays full.
            g = (g << 3) | (g >> 2);
        } else {
            r = (p >> 11) & 31;
            g = (p >> 5) & 63;
            b = p & 31;
            // Six bits need other shifts: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
            g = (g << 2) | (g >> 4);
        }
        rgb.push_back(static_cast<uint8_t>((r << 3) | (r >> 2)));
        rgb.push_back(static_cast<uint8_t>(g));
        rgb.push_back(static_cast<uint8_t>((b << 3) | (b >> 2)));
    }
    return rgb;
}

inline std::string Encode(int width, int height, const std::vector<uint8_t>& rgb)
{
    std::ostringstream out;
    // The text header is followed directly by the RGB bytes, so the pixels are the tail of the
    // string; Check relies on this to find where they start.
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return out.str();
}

inline std::filesystem::path PathOf(const std::string& name)
{
    return std::filesystem::path(BRANNOCH_SOURCE_DIR) / "tests" / "renderer" / "golden" / (name + ".ppm");
}

// Compares (or, when asked, writes) the reference image of this name.
inline void Check(const std::string& name, int width, int height, const std::vector<uint16_t>& pixels,
                  bool is555 = false)
{
    const std::string actual = Encode(width, height, ToRgb(pixels, is555));
    const std::filesystem::path path = PathOf(name);
    const char* update = std::getenv("BRANNOCH_UPDATE_GOLDEN");
    // The null test comes first because a std::string must not be built from a null pointer.
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no reference image " << path << " (run with BRANNOCH_UPDATE_GOLDEN=1)";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the header too, so an image of another size fails even where the pixel bytes agree.
    if (expected == actual)
        return;
    const std::filesystem::path dump = std::filesystem::temp_directory_path() / (name + ".actual.ppm");
    std::ofstream(dump, std::ios::binary | std::ios::trunc) << actual;
    size_t differing = 0;
    // For a 2 x 2 image the string has 23 bytes, 12 of them pixels, which leaves a header of 11.
    // This holds while `pixels` has exactly width * height entries.
    const size_t header = actual.size() - static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // Steps pixel by pixel and ends with the shorter file, so a short reference is not read past
    // its end.
    for (size_t i = header; i < actual.size() && i < expected.size(); i += 3)
        if (actual.compare(i, 3, expected, i, 3) != 0)
            ++differing;
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << path << "; this run's image is in "
                  << dump;
}

} // namespace golden
