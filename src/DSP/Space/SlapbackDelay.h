#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/Delay.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/Panner.h"

// The echo of the Space module's "Slap" mode. Each channel runs through its own delay line with
// feedback; the delay follows the Space time (0 to 100 ms), the right one up to 10 % longer by the
// stereo spread, both gliding over 20 ms. The echo is darkened by a high shelf, softly saturated
// and balanced by a panner that leans right for short delays. The shelf and the saturation act on
// the output only: the feedback stays inside each line.
class SlapbackDelay : public MixableEffectBase
{
public:
    static constexpr double delayRampSeconds = 0.02;
    // The right delay is this share longer at full spread.
    static constexpr double maxSpreadShare = 0.1;
    // Below this Space time the panner leans right by the difference, in percent.
    static constexpr double panBelowIntensity = 20.0;

    // Space time in percent; recomputes the delay times and the pan.
    void setIntensity (double percent) noexcept;
    // Stereo spread in percent; recomputes the delay times and the pan.
    void setSpread (double percent) noexcept;
    // Feedback gain of both lines, 0 .. maxFeedbackPct / 100.
    void setFeedback (double gain) noexcept;

    double maxFeedbackPct = 99.0; // the feedback at the largest room size
    double maxDelayMs = 100.0;    // at Space time 100
    double minDelayMs = 0.0;      // at Space time 0
    double intensity = 0.0;
    double spread = 0.0;
    Delay<1000> delayLeft, delayRight;
    Panner panner;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> delayLeftMs { 0.0 };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> delayRightMs { 0.0 };
    // One state per channel.
    BiquadRBJ shelf { VazirEru::FilterIIR::highShelf, 3000.0, 0.5, -6.0, 44100.0 };

protected:
    // Clears the lines and the shelf for the rate; the delay ramps jump to their targets and the
    // panner settles. Allocates: not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    // Left is channel 0; right is channel 1, or channel 0 again for a one-channel block.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

private:
    void update() noexcept;
};
