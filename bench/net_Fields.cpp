// Field encoding and decoding, and frame splitting and consuming, in bytes
// per second against a plain memcpy of the same bytes.
#include "net/CommBuffer.h"
#include "net/StreamFrameReader.h"
#include "net/StreamFrameWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// One typical game record: ids, a position, a heading, flags and a name.
void WriteRecord(CommBuffer& b, int i)
{
    // The fields carry no names here, so ReadRecord must read the same ten in the same order and
    // with the same types.
    b.WriteUShort(10013);
    b.WriteUShort(i & 0xFFFF);
    // The value must lie within the range given, and the reader must pass the same range to get it
    // back. With 30 records x runs from 100.5 to 129.5.
    b.WriteQuantizedFloat(100.5f + static_cast<float>(i % 1000), 0, 16384);
    b.WriteQuantizedFloat(200.25f, 0, 16384);
    b.WriteQuantizedFloat(35.0f, 0, 16384);
    // Varies from 0 to 20 in steps of 1.25; record 20 gives 1.25 * 3 = 3.75.
    b.WritePackedFloat(1.25f * static_cast<float>(i % 17));
    b.WritePackedFloat(-0.5f);
    b.WriteByte(i & 0xFF);
    b.WriteUInt(0x12345678U ^ static_cast<uint32_t>(i));
    b.WriteString("Platoon Alpha");
}

// Takes back what WriteRecord wrote, field by field; a change to one of the two needs the same
// change in the other.
void ReadRecord(CommBuffer& b)
{
    uint16_t type = 0;
    uint16_t id = 0;
    float x = 0;
    float y = 0;
    float z = 0;
    float s = 0;
    float t = 0;
    uint8_t flags = 0;
    uint32_t value = 0;
    char* name = nullptr;
    b.ReadUShort(&type);
    b.ReadUShort(&id);
    b.ReadQuantizedFloat(&x, 0, 16384);
    b.ReadQuantizedFloat(&y, 0, 16384);
    b.ReadQuantizedFloat(&z, 0, 16384);
    b.ReadPackedFloat(&s);
    b.ReadPackedFloat(&t);
    b.ReadByte(&flags);
    b.ReadUInt(&value);
    b.ReadString(&name);
    // Summing every number gives each read a visible use, so the optimiser cannot drop any of
    // them.
    benchmark::DoNotOptimize(x + y + z + s + t + id + type + flags + value);
    // ReadString hands over an array that the caller must free; doing so is part of the timed
    // decoding.
    delete[] name;
}

constexpr int kRecords = 30;

CommBuffer Encoded()
{
    CommBuffer b;
    for (int i = 0; i < kRecords; ++i)
        WriteRecord(b, i);
    return b;
}

void BM_MemcpyRecordBytes(benchmark::State& state)
{
    const CommBuffer source = Encoded();
    std::vector<uint8_t> target(source.Size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.Data(), source.Size());
        // Makes the copied bytes count as used, so the memcpy is not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.Size());
}
BENCHMARK(BM_MemcpyRecordBytes);

void BM_FieldEncode(benchmark::State& state)
{
    CommBuffer b;
    for (auto _ : state) {
        // Clearing first leaves exactly one set of 30 records after each iteration, which is why
        // Size() below gives the bytes of one iteration.
        b.Clear();
        for (int i = 0; i < kRecords; ++i)
            WriteRecord(b, i);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.Size());
}
BENCHMARK(BM_FieldEncode);

void BM_FieldDecode(benchmark::State& state)
{
    CommBuffer b = Encoded();
    for (auto _ : state) {
        // Every iteration decodes the same buffer, so reading has to go back to the first record.
        b.Rewind();
        for (int i = 0; i < kRecords; ++i)
            ReadRecord(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.Size());
}
BENCHMARK(BM_FieldDecode);

// A stream of data frames of the given payload size with a keep-alive now
// and then, as one socket would receive it.
std::vector<uint8_t> FrameStream(int payload, size_t total)
{
    StreamFrameWriter writer(65535);
    std::vector<uint8_t> bytes(static_cast<size_t>(payload), 0x5A);
    int n = 0;
    // Tests for room for one data frame, counted as its payload plus 4 bytes. The keep-alive is
    // not in the test, so the stream may end slightly above the total; the writer's 65535 bytes
    // leave space above kStreamBytes for that.
    while (static_cast<size_t>(writer.Filled()) + static_cast<size_t>(payload) + 4 <= total) {
        writer.WriteFrame(0x42, bytes.data(), static_cast<uint16_t>(payload));
        if (++n % 16 == 0)
            writer.WriteFrame(0x20, nullptr, 0);
    }
    // Copies the bytes out because the writer's memory does not outlive this function.
    return std::vector<uint8_t>(writer.SendPointer(), writer.SendPointer() + writer.PendingBytes());
}

constexpr size_t kStreamBytes = 60000;

void BM_MemcpyStreamBytes(benchmark::State& state)
{
    const std::vector<uint8_t> stream = FrameStream(static_cast<int>(state.range(0)), kStreamBytes);
    // As large as the reader's block in BM_FrameSplitAndConsume; the chunk size must not exceed
    // it.
    std::vector<uint8_t> block(3096);
    const size_t chunk = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const size_t n = std::min(chunk, stream.size() - at);
            std::memcpy(block.data(), stream.data() + at, n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
// Each pair is payload size, then chunk size. The same three pairs are used for the frame reader,
// so the results can be compared pair by pair.
BENCHMARK(BM_MemcpyStreamBytes)->Args({20, 1024})->Args({200, 1024})->Args({20, 100});

// Bytes arrive in chunks (one recv each) into a 3096-byte block; every
// complete frame is taken and consumed after each chunk.
void BM_FrameSplitAndConsume(benchmark::State& state)
{
    const std::vector<uint8_t> stream = FrameStream(static_cast<int>(state.range(0)), kStreamBytes);
    const size_t chunk = static_cast<size_t>(state.range(1));
    StreamFrameReader reader(3096);
    int64_t frames = 0;
    for (auto _ : state) {
        // Starts each pass with an empty block, so nothing from the previous pass stands before
        // the first frame.
        reader.Reset();
        size_t at = 0;
        while (at < stream.size()) {
            // The copy is limited by the chunk, by what remains of the stream and by the reader's
            // free space, so it cannot run past either buffer.
            const size_t n = std::min({chunk, stream.size() - at, static_cast<size_t>(reader.FreeSpace())});
            std::memcpy(reader.ReceivePointer(), stream.data() + at, n);
            // Tells the reader how many bytes were just placed at its receive pointer, so it must
            // follow the copy.
            reader.SplitFrames(static_cast<uint16_t>(n));
            at += n;
            // Takes out all complete frames before the next chunk. A chunk can end inside a frame,
            // whose rest then comes with the next one.
            while (reader.FrameCount() > 0) {
                benchmark::DoNotOptimize(reader.Payload());
                reader.Consume();
                ++frames;
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    // The count runs over all iterations, and kIsRate divides it by the measured time.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameSplitAndConsume)->Args({20, 1024})->Args({200, 1024})->Args({20, 100});

} // namespace
