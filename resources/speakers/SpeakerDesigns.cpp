#include "SpeakerDesigns.h"

#include "DSP/dsp_core/BiquadRBJ.h"

#include <algorithm>
#include <cmath>

namespace speakers
{
namespace
{
using namespace VazirEru::FilterIIR;

constexpr double peakLevel = 0.89;
// Share of the rendered length over which the response fades to nothing, so that the cut at the
// end of the loaded frames adds no click of its own.
constexpr double fadeShare = 0.4;

// The same voice with its peaks and dips moved by a ratio and other reflections: the second
// speaker of a pair is never an exact copy of the first.
Voice sibling (Voice voice, double ratio, std::vector<Reflection> reflections)
{
    for (auto& s : voice.sections)
        if (s.type == peaking)
            s.hz *= ratio;
    voice.reflections = std::move (reflections);
    return voice;
}

WaveLayout layout (int channels, int rate, int frames, int fileBytes, std::vector<ChunkSpec> chunks)
{
    return { channels, rate, frames, fileBytes, std::move (chunks) };
}

std::vector<SpeakerDesign> makeDesigns()
{
    std::vector<SpeakerDesign> designs;

    // "Device", small: a handheld game console's tiny speaker in a plastic shell. Nothing below
    // 500 Hz, a nasal cone resonance, a hard top above 5 kHz, a rattle of close reflections.
    designs.push_back ({ "Handheld_wav",
                         layout (1, 48000, 1446, 4410, { { "fmt " }, { "LIST", 20 }, { "data" } }),
                         { { { { highPass, 650.0, 0.9, 0.0 },
                               { highPass, 500.0, 0.53, 0.0 },
                               { peaking, 1100.0, 2.0, 5.0 },
                               { peaking, 1800.0, 3.0, -5.0 },
                               { peaking, 2600.0, 3.0, 6.0 },
                               { peaking, 4200.0, 2.5, 3.0 },
                               { lowPass, 5500.0, 0.6, 0.0 },
                               { lowPass, 6500.0, 0.53, 0.0 } },
                             { { 0.35, -9.0 }, { 0.8, -14.0 } } } } });

    // "Device", large: a television's pair of small speakers behind a grille. Thin bass from
    // 120 Hz, a boxy low mid, a forward presence, soft top; cabinet and stand reflections.
    const Voice tvLeft { { { highPass, 120.0, 0.8, 0.0 },
                           { highPass, 90.0, 0.53, 0.0 },
                           { peaking, 250.0, 1.5, 3.0 },
                           { peaking, 800.0, 1.2, -3.0 },
                           { peaking, 2800.0, 1.5, 4.0 },
                           { peaking, 5200.0, 2.5, -4.0 },
                           { lowPass, 9500.0, 0.6, 0.0 },
                           { lowPass, 11000.0, 0.53, 0.0 } },
                         { { 1.1, -14.0 }, { 2.9, -18.0 }, { 6.3, -24.0 } } };
    const std::vector<ChunkSpec> longStereo { { "fmt " }, { "data" }, { "LIST", 24 } };
    designs.push_back ({ "Television_wav", layout (2, 48000, 49386, 296392, longStereo),
                         { tvLeft, sibling (tvLeft, 1.06, { { 1.4, -14.0 }, { 3.3, -18.0 }, { 5.8, -24.0 } }) } });

    // "Cabinet", small: an open-back 1x12 combo, close-miked. Thump at 120 Hz, scooped low mids,
    // the microphone's presence peaks, a steep top above 5 kHz.
    designs.push_back ({ "ComboCabinet_wav",
                         layout (1, 44100, 21989, 66733,
                                 { { "JUNK", 28 }, { "fmt " }, { "data" }, { "cue ", 28 }, { "LIST", 30 }, { "bext", 603 } }),
                         { { { { highPass, 90.0, 0.8, 0.0 },
                               { highPass, 70.0, 0.53, 0.0 },
                               { peaking, 120.0, 1.5, 2.0 },
                               { peaking, 450.0, 1.2, -3.0 },
                               { peaking, 1800.0, 2.0, 4.0 },
                               { peaking, 3400.0, 2.5, 6.0 },
                               { lowPass, 5200.0, 0.8, 0.0 },
                               { lowPass, 5600.0, 0.53, 0.0 },
                               { lowPass, 7000.0, 0.53, 0.0 } },
                             { { 0.45, -16.0 }, { 1.7, -20.0 } } } } });

    // "Cabinet", large: a closed 4x12. Deeper, heavier low resonance, a darker top, and the comb
    // of four cones a little apart.
    designs.push_back ({ "StackCabinet_wav",
                         layout (1, 96000, 13914, 43320,
                                 { { "fmt " }, { "data" }, { "umid", 24 }, { "minf", 16 }, { "regn", 92 }, { "DGDA", 1370 } }),
                         { { { { highPass, 75.0, 0.9, 0.0 },
                               { highPass, 55.0, 0.53, 0.0 },
                               { peaking, 105.0, 1.5, 3.0 },
                               { peaking, 650.0, 1.5, -2.0 },
                               { peaking, 1500.0, 2.0, 3.0 },
                               { peaking, 2600.0, 2.5, 5.0 },
                               { peaking, 3800.0, 3.0, -3.0 },
                               { lowPass, 4300.0, 0.9, 0.0 },
                               { lowPass, 4800.0, 0.53, 0.0 },
                               { lowPass, 6000.0, 0.53, 0.0 } },
                             { { 0.28, -14.0 }, { 0.62, -18.0 } } } } });

    // "Monitors", small: a ported nearfield pair, close to flat, with its crossover dip and a
    // desk reflection.
    const Voice nearfield { { { highPass, 65.0, 0.6, 0.0 },
                              { highPass, 50.0, 0.53, 0.0 },
                              { peaking, 70.0, 2.0, 1.5 },
                              { peaking, 1400.0, 1.5, 1.5 },
                              { peaking, 2900.0, 2.0, -2.5 },
                              { peaking, 9000.0, 1.0, 1.5 },
                              { lowPass, 19000.0, 0.53, 0.0 } },
                            { { 0.9, -22.0 } } };
    designs.push_back ({ "NearfieldMonitor_wav", layout (2, 48000, 49386, 296392, longStereo),
                         { nearfield, sibling (nearfield, 1.03, { { 1.0, -22.0 } }) } });

    // "Monitors", large: a vintage mid-forward monitor pair: the honk around 1.2 kHz, a lean
    // low mid, a dull top.
    const Voice vintage { { { highPass, 60.0, 0.7, 0.0 },
                            { highPass, 45.0, 0.53, 0.0 },
                            { peaking, 180.0, 1.5, -2.0 },
                            { peaking, 1200.0, 1.0, 5.0 },
                            { peaking, 2400.0, 2.0, 2.0 },
                            { highShelf, 6000.0, 1.0, -5.0 },
                            { lowPass, 15000.0, 0.53, 0.0 } },
                          { { 1.3, -16.0 } } };
    designs.push_back ({ "VintageMonitor_wav", layout (2, 48000, 49386, 296392, longStereo),
                         { vintage, sibling (vintage, 0.97, { { 1.5, -16.0 } }) } });

    // "Vintage", small: an old broadcast microphone: narrow band, proximity warmth, a capsule
    // resonance before a steep top, a grille reflection.
    designs.push_back ({ "VintageMicrophone_wav",
                         layout (1, 44100, 16455, 53461, { { "fmt " }, { "FLLR", 4044 }, { "data" } }),
                         { { { { highPass, 110.0, 0.7, 0.0 },
                               { highPass, 90.0, 0.53, 0.0 },
                               { peaking, 220.0, 1.5, 3.0 },
                               { peaking, 1700.0, 1.2, 4.0 },
                               { peaking, 3600.0, 3.0, 3.0 },
                               { lowPass, 6000.0, 0.9, 0.0 },
                               { lowPass, 6800.0, 0.53, 0.0 } },
                             { { 0.2, -12.0 } } } } });

    // "Vintage", large: a tape recorder. Its response is under 2 ms long, so it carries only the
    // top: the tape's high-frequency loss with a trace of pre-emphasis, the two tracks' heads a
    // little apart.
    const Voice tape { { { highShelf, 4000.0, 1.0, 1.5 },
                         { lowPass, 11000.0, 0.7, 0.0 },
                         { lowPass, 13000.0, 0.53, 0.0 } },
                       { { 0.25, -18.0 } } };
    Voice tapeRight = tape;
    tapeRight.sections[1].hz = 10500.0;
    tapeRight.reflections = { { 0.3, -18.0 } };
    designs.push_back ({ "TapeRecorder_wav",
                         layout (2, 48000, 90, 726, { { "fmt " }, { "data" }, { "LIST", 26 }, { "id3 ", 100 } }),
                         { tape, tapeRight } });

    return designs;
}

std::vector<double> renderVoice (const Voice& voice, double rate, int length)
{
    std::vector<double> h ((size_t) length, 0.0);
    if (length == 0)
        return h;
    h[0] = 1.0;

    for (const auto& s : voice.sections)
    {
        const auto k = computeBiquadCoefficients (s.type, s.hz, s.q, s.gainDb, rate);
        BiquadState state;
        for (auto& x : h)
            x = state.step<false> (k, x);
    }

    const std::vector<double> direct = h;
    for (const auto& r : voice.reflections)
    {
        const auto delay = (size_t) std::lround (r.ms * 0.001 * rate);
        const double gain = std::pow (10.0, r.gainDb / 20.0);
        for (size_t i = delay; i < h.size(); ++i)
            h[i] += gain * direct[i - delay];
    }

    const int fadeLength = std::max (1, (int) (fadeShare * length));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < fadeLength; ++i)
        h[(size_t) (length - fadeLength + i)] *= 0.5 * (1.0 + std::cos (pi * (i + 1) / fadeLength));

    return h;
}
} // namespace

const std::vector<SpeakerDesign>& speakerDesigns()
{
    static const std::vector<SpeakerDesign> designs = makeDesigns();
    return designs;
}

std::vector<std::vector<double>> renderResponse (const SpeakerDesign& design)
{
    const int frames = design.layout.frames;
    const int shaped = std::min (frames, loadedFrames);

    std::vector<std::vector<double>> channels;
    double peak = 0.0;
    for (const auto& voice : design.voices)
    {
        auto h = renderVoice (voice, design.layout.sampleRate, shaped);
        h.resize ((size_t) frames, 0.0);
        for (double x : h)
            peak = std::max (peak, std::abs (x));
        channels.push_back (std::move (h));
    }

    if (peak > 0.0)
        for (auto& c : channels)
            for (auto& x : c)
                x *= peakLevel / peak;
    return channels;
}
} // namespace speakers
