/*
 * Builds the crossover parameter ranges: a logarithmic mapping between the 0..1 position and 20
 * Hz..20 kHz, plus a snap that reads the partner crossover from the manager to keep the band
 * ratio.
 */
#include "PluginProcessor/FrequencyRanges.h"

#include <cmath>

namespace FrequencyRanges
{
namespace
{
float positionToFrequency (float start, float end, float position)
{
    // Position 0.5 gives about 4.98 octaves above 20 Hz, about 632 Hz.
    const float octaves = std::log2 (end / start) * position;
    return (float) (std::exp2 ((double) octaves) * (double) start);
}

float frequencyToPosition (float start, float end, float frequency)
{
    // Not clamped: the framework clamps the position itself.
    return std::log2 (frequency / start) / std::log2 (end / start);
}
} // namespace

juce::NormalisableRange<float> makeCrossoverRange (const ParameterManager& manager,
                                                   const juce::String& lowId,
                                                   const juce::String& highId,
                                                   bool isLow)
{
    // The ids are copied into the lambda, which outlives this call; only the manager is captured
    // by reference.
    auto snap = [&manager, lowId, highId, isLow] (float start, float end, float value)
    {
        if (manager.getAPVTS() == nullptr)
            return value;

        if (manager.isInBulkChange())
            return juce::jlimit (start, end, value);

        const float lowValue = manager.getValue (lowId);
        const float highValue = manager.getValue (highId);

        // The low crossover is held between 70 Hz and the high one divided by 3.5. With the high
        // at 7000 Hz, a low of 3000 snaps to 2000.
        const float lower = isLow ? start : lowValue;
        const float upper = isLow ? highValue : end;

        value = std::max (value, lower * minBandRatio);
        return std::min (value, upper / minBandRatio);
    };

    return { crossoverStart, crossoverEnd, positionToFrequency, frequencyToPosition, std::move (snap) };
}
} // namespace FrequencyRanges
