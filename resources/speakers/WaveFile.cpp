/*
 * Builds a whole WAVE file in memory from a layout and one sample vector per channel. A Writer
 * appends little-endian integers, text and zero runs to one byte vector. makeWave checks the
 * samples and chunk list against the layout, writes the RIFF header with a placeholder size, then
 * each chunk in layout order, and patches the size at the end. Chunks other than "fmt " and "data"
 * get filler content from writeOtherChunk, and the bytes are returned only when their count equals
 * layout.fileBytes.
 */
#include "WaveFile.h"

#include <algorithm>
#include <cmath>

namespace speakers
{
namespace
{
constexpr const char* softwareName = "Quarvo speaker generator";

struct Writer
{
    void bytes (const void* data, size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*> (data);
        out.insert (out.end(), p, p + n);
    }
    void text (const std::string& s) { bytes (s.data(), s.size()); }
    void u16 (unsigned v)
    {
        // Low byte first, as RIFF stores every integer; u32 below does the same over four bytes.
        for (int i = 0; i < 2; ++i)
            out.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xff));
    }
    void u32 (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xff));
    }
    // Text in a field of fixed width, cut or filled with zeros.
    void field (const std::string& s, size_t width)
    {
        // For example, field ("ab", 4) writes 'a', 'b', 0, 0, and a string longer than width loses
        // its tail.
        std::string f = s.substr (0, width);
        f.resize (width, '\0');
        text (f);
    }
    void zeros (size_t n) { out.insert (out.end(), n, 0); }

    std::vector<std::uint8_t> out;
};

// The content of a chunk that carries no audio: something well formed of its kind, of our own.
void writeOtherChunk (Writer& w, const ChunkSpec& chunk)
{
    // A negative size counts as zero, and each branch below runs only when the size has room for
    // what it writes.
    const size_t size = (size_t) std::max (0, chunk.size);
    const size_t start = w.out.size();

    if (chunk.id == "LIST" && size >= 12)
    {
        w.text ("INFO");
        w.text ("ISFT");
        // INFO, ISFT and this length take 12 bytes, so the name field gets the rest: size 40 gives
        // a 28-byte field.
        w.u32 ((std::uint32_t) (size - 12));
        w.field (softwareName, size - 12);
    }
    else if (chunk.id == "cue " && size >= 28)
    {
        w.u32 (1);      // one cue point
        w.u32 (1);      // its identifier
        w.u32 (0);      // play order position
        w.text ("data");
        w.u32 (0);      // chunk start
        w.u32 (0);      // block start
        w.u32 (0);      // sample offset
    }
    else if (chunk.id == "bext" && size >= 602)
    {
        w.field ("Speaker impulse response", 256);  // description
        w.field ("Quarvo", 32);                     // originator
    }
    else if (chunk.id == "id3 " && size >= 10)
    {
        // An ID3v2.3 tag without frames: header, then its padding.
        const auto tagSize = (std::uint32_t) (size - 10);
        w.text ("ID3");
        w.out.push_back (3);
        w.out.push_back (0);
        w.out.push_back (0);
        // ID3 sizes are synchsafe: four 7-bit groups, most significant first, so no byte has its
        // top bit set; tagSize 200 gives 0, 0, 1, 72.
        for (int shift = 21; shift >= 0; shift -= 7)
            w.out.push_back ((std::uint8_t) ((tagSize >> shift) & 0x7f));
    }

    // Fills whatever the branch left, so the content always comes to exactly size bytes, all zeros
    // where no branch matched.
    w.zeros (size - (w.out.size() - start));
}
} // namespace

std::vector<std::uint8_t> makeWave (const WaveLayout& layout, const std::vector<std::vector<double>>& channels)
{
    const int bytesPerSample = 3;
    // There must be one vector per channel of the layout, each exactly layout.frames long, or
    // nothing is written.
    if ((int) channels.size() != layout.channels)
        return {};
    for (const auto& c : channels)
        if ((int) c.size() != layout.frames)
            return {};

    const auto has = [&] (const char* id)
    {
        return std::any_of (layout.chunks.begin(), layout.chunks.end(), [id] (const ChunkSpec& c) { return c.id == id; });
    };
    if (! has ("fmt ") || ! has ("data"))
        return {};

    Writer w;
    w.text ("RIFF");
    w.u32 (0);  // filled in below
    w.text ("WAVE");

    for (const auto& chunk : layout.chunks)
    {
        // An id of any other length would shift every later field, so the whole file is refused.
        if (chunk.id.size() != 4)
            return {};
        w.text (chunk.id);

        if (chunk.id == "fmt ")
        {
            // Always the 16-byte PCM form, whatever chunk.size says; 2 channels at 48000 give
            // 288000 bytes per second and 6 bytes per frame.
            w.u32 (16);
            w.u16 (1);  // integer PCM
            w.u16 ((unsigned) layout.channels);
            w.u32 ((std::uint32_t) layout.sampleRate);
            w.u32 ((std::uint32_t) (layout.sampleRate * layout.channels * bytesPerSample));
            w.u16 ((unsigned) (layout.channels * bytesPerSample));
            w.u16 (8 * bytesPerSample);
            continue;
        }

        if (chunk.id == "data")
        {
            w.u32 ((std::uint32_t) (layout.frames * layout.channels * bytesPerSample));
            for (int i = 0; i < layout.frames; ++i)
                for (const auto& c : channels)
                {
                    // 1.0 maps to 8388607; anything beyond the range is clamped, so 1.5 gives
                    // 8388607 too. The cast keeps two's complement, and the low three bytes are
                    // the sample: -1 becomes ff ff ff.
                    const double scaled = std::round (c[(size_t) i] * 8388607.0);
                    const auto v = (std::int32_t) std::clamp (scaled, -8388608.0, 8388607.0);
                    const auto u = (std::uint32_t) v;
                    for (int b = 0; b < bytesPerSample; ++b)
                        w.out.push_back ((std::uint8_t) ((u >> (8 * b)) & 0xff));
                }
            continue;  // no pad byte, even after an odd length
        }

        // The declared size is the content alone; the pad byte after an odd size is not counted in
        // it.
        w.u32 ((std::uint32_t) std::max (0, chunk.size));
        writeOtherChunk (w, chunk);
        if ((chunk.size & 1) != 0)
            w.out.push_back (0);
    }

    // The RIFF size counts everything after the "RIFF" id and this size field.
    const auto riffSize = (std::uint32_t) (w.out.size() - 8);
    for (int i = 0; i < 4; ++i)
        w.out[(size_t) (4 + i)] = (std::uint8_t) ((riffSize >> (8 * i)) & 0xff);

    // This one check covers every chunk size, so a layout whose sizes do not add up to fileBytes
    // yields an empty vector.
    if ((int) w.out.size() != layout.fileBytes)
        return {};
    return std::move (w.out);
}
} // namespace speakers
