// Loading a 256 x 256 32-bit Targa the long way (read, decode, convert to
// 4-4-4-4, quantise to a palette, shrink by half) against reading the ".CVB"
// file that caches the same result, and against a plain read of as many
// bytes: the cache path should cost little more than the read itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "common/renderer/ConvertedImage.h"
#include "common/renderer/TargaImage.h"

namespace {

struct Files
{
    std::filesystem::path folder;
    std::filesystem::path targa;
    std::filesystem::path cvb;

    Files()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("brannoch-bench-tex-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        targa = folder / "wall.tga";
        cvb = folder / "TGAwall.CVB";

        // A smooth picture with some noise, as textures are: a few thousand
        // distinct 15-bit colours.
        const int side = 256;
        std::vector<char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 0x28};
        std::mt19937 random(7);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int noise = static_cast<int>(random() % 16);
                bytes.push_back(static_cast<char>((x + noise) & 0xFF));
                bytes.push_back(static_cast<char>((y + noise) & 0xFF));
                bytes.push_back(static_cast<char>(((x ^ y) + noise) & 0xFF));
                bytes.push_back(static_cast<char>(0xFF));
            }
        std::ofstream(targa, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        std::ifstream in(targa, std::ios::binary);
        TargaImage image;
        image.Read(in);
        ConvertedImage converted;
        converted.FromTarga(image, true);
        std::ofstream out(cvb, std::ios::binary);
        converted.Write(out);
    }
    ~Files()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_TargaDecodeConvertShrink(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        std::ifstream in(files.targa, std::ios::binary);
        TargaImage targa;
        if (!targa.Read(in))
            state.SkipWithError("Targa read failed");
        ConvertedImage image;
        image.FromTarga(targa, true);
        image.Shrink(128, 128, false, 0);
        benchmark::DoNotOptimize(image.mPixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(files.targa)));
}
BENCHMARK(BM_TargaDecodeConvertShrink)->Unit(benchmark::kMicrosecond);

void BM_TargaDecodeConvertOnly(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        std::ifstream in(files.targa, std::ios::binary);
        TargaImage targa;
        targa.Read(in);
        ConvertedImage image;
        image.FromTarga(targa, false);
        benchmark::DoNotOptimize(image.mPixels.data());
    }
}
BENCHMARK(BM_TargaDecodeConvertOnly)->Unit(benchmark::kMicrosecond);

void BM_CvbRead(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        std::ifstream in(files.cvb, std::ios::binary);
        ConvertedImage image;
        if (!image.Read(in))
            state.SkipWithError("CVB read failed");
        benchmark::DoNotOptimize(image.mPixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(files.cvb)));
}
BENCHMARK(BM_CvbRead)->Unit(benchmark::kMicrosecond);

// The floor of the cache path: reading the same number of bytes.
void BM_PlainReadOfCvbSize(benchmark::State& state)
{
    Files& files = TheFiles();
    const auto size = static_cast<size_t>(std::filesystem::file_size(files.cvb));
    std::vector<char> buffer(size);
    for (auto _ : state) {
        std::ifstream in(files.cvb, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_PlainReadOfCvbSize)->Unit(benchmark::kMicrosecond);

// The same read into a buffer allocated for each read, as a reader must.
void BM_PlainReadIntoNewBuffer(benchmark::State& state)
{
    Files& files = TheFiles();
    const auto size = static_cast<size_t>(std::filesystem::file_size(files.cvb));
    for (auto _ : state) {
        std::vector<char> buffer(size);
        std::ifstream in(files.cvb, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_PlainReadIntoNewBuffer)->Unit(benchmark::kMicrosecond);

} // namespace
