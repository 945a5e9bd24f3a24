#pragma once

#include "PRM/ParameterManager.h"

namespace FrequencyRanges
{
// Every band of a module spans at least this frequency ratio.
inline constexpr float minBandRatio = 3.5f;
inline constexpr float crossoverStart = 20.0f;
inline constexpr float crossoverEnd = 20000.0f;

// The range of one of a module's two crossover parameters: 20 Hz to 20 kHz on a logarithmic
// travel, snapped so that the low crossover stays at least minBandRatio above 20 Hz and below the
// current high crossover, and the high one at least minBandRatio above the current low crossover
// and below 20 kHz. Where the two bounds cross the upper one wins. Before the manager has its
// parameter tree any value passes; during a bulk change only 20..20000 is kept, so a saved pair
// comes back as it was, whichever partner the framework happens to set first.
// The manager must outlive the range and every parameter made with it.
// A whole frequency set on a crossover is held as the float its log travel gives back for it,
// up to this many float steps below itself (200 Hz as 199.999985, 1000 Hz as 999.999878); a
// partner bound made from such a value (3.5 times a held 200 Hz) lies within it as well.
inline constexpr int maxHeldStepsBelowWhole = 8;

juce::NormalisableRange<float> makeCrossoverRange (const ParameterManager& manager,
                                                   const juce::String& lowId,
                                                   const juce::String& highId,
                                                   bool isLow);
} // namespace FrequencyRanges
