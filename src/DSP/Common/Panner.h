#pragma once

#include "DSP/Common/MixableEffectBase.h"

// Balances a stereo block by moving the far side's signal across instead of only attenuating it:
// at full left the output is L + R on the left and silence on the right. Gain changes ramp
// linearly over 20 ms.
class Panner : public MixableEffectBase
{
public:
    static constexpr double gainRampSeconds = 0.02;

    // percent: -100 (left) .. 100 (right). Before the panner is prepared the gains jump.
    void setPanPct (double percent) noexcept;

    bool isRamping() const noexcept { return leftGain.isSmoothing() || rightGain.isSmoothing(); }

    double pan = 0.0;
    // Gain of each channel's own signal; the rest of it, 1 - gain, goes to the other side.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> leftGain { 0.0 };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> rightGain { 0.0 };

protected:
    // Ramp length floor(0.02 * sampleRate) steps; both gains jump to their targets.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    // Only two-channel blocks are balanced; a centred, settled panner leaves the block alone.
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};
