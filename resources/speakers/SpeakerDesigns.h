#pragma once

#include "WaveFile.h"

#include <string>
#include <vector>

// How each embedded speaker response is made: its file layout and, per channel, a chain of
// resonant filter sections and a few early reflections, rendered as the chain's impulse
// response. Every section and reflection is minimum phase, so the response starts at once and
// carries its character in its first milliseconds.
namespace speakers
{
struct Section
{
    int type;       // a VazirEru::FilterIIR::BiquadType
    double hz;
    double q;       // as the project's biquads read it (peaks: about 1 / bandwidth in octaves)
    double gainDb;  // peaks and shelves
};

struct Reflection
{
    double ms;
    double gainDb;
};

struct Voice
{
    std::vector<Section> sections;
    std::vector<Reflection> reflections;
};

struct SpeakerDesign
{
    std::string identifier;  // as in the module's table, e.g. "Handheld_wav"
    WaveLayout layout;
    std::vector<Voice> voices;  // one per channel
};

// Only the first frames of a file are ever loaded; the response is shaped and faded within them.
inline constexpr int loadedFrames = 4096;

const std::vector<SpeakerDesign>& speakerDesigns();

// The channels of a design's response at its own rate, peak 0.89 across channels, faded out
// within the loaded frames and silent after them.
std::vector<std::vector<double>> renderResponse (const SpeakerDesign& design);
} // namespace speakers
