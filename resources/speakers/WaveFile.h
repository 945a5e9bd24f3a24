#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A RIFF/WAVE file of 24-bit integer PCM with a given chunk layout around "fmt " and "data".
namespace speakers
{
struct ChunkSpec
{
    std::string id;  // four characters
    int size = 0;    // content bytes; ignored for "fmt " and "data", which the writer sizes
};

struct WaveLayout
{
    int channels = 1;
    int sampleRate = 48000;
    int frames = 0;
    int fileBytes = 0;              // what the whole file must come to
    std::vector<ChunkSpec> chunks;  // in file order, "fmt " and "data" among them
};

// Chunks of odd length get the usual pad byte, except "data", which the next chunk follows at
// once (or nothing, at the end). Samples are interleaved at full scale 8388607, rounded and held
// to the 24-bit range. Returns an empty vector when the layout misses "fmt " or "data", the
// samples do not fit the layout, or the file does not come to fileBytes.
std::vector<std::uint8_t> makeWave (const WaveLayout& layout, const std::vector<std::vector<double>>& channels);
} // namespace speakers
