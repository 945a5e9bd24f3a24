#pragma once

#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/Delay.h"

#include <cmath>

namespace VazirEru::Modulation
{
// One chorus voice for one channel: the input, band-limited by a high pass and a low pass, runs
// through a delay swept by a sine between MinDelayMs and MinDelayMs + depth * (MaxDelayMs -
// MinDelayMs), and is added to the unfiltered input.
//
// Set depth, wet, the oscillator (setLfoRate, lfoOffset) and the filters, then init(rate) and
// process() once per sample.
template <int MinDelayMs, int MaxDelayMs>
class ChorusFiltered
{
    static_assert (0 <= MinDelayMs && MinDelayMs < MaxDelayMs, "the sweep runs upwards from the shortest delay");

public:
    // The oscillator's full turn; written so because the sweep has always used this value.
    static constexpr double twoPi = 6.28318530718;
    static constexpr double sweepMs = MaxDelayMs - MinDelayMs;

    // Allocates and clears the line for the rate, clears and recomputes the filters; the
    // oscillator keeps its phase.
    void init (double sampleRate)
    {
        delayLine.init (sampleRate);
        lfoSampleRate = sampleRate;
        lfoIncrement = lfoRate / sampleRate * twoPi;
        highPass.initialize (sampleRate);
        lowPass.initialize (sampleRate);
    }

    void setLfoRate (double hz) noexcept
    {
        lfoRate = hz;
        lfoIncrement = lfoRate / lfoSampleRate * twoPi;
    }

    // One sample in place.
    void process (double& x) noexcept
    {
        double y = lowPass.processSample (0, highPass.processSample (0, x));

        lfoAngle = lfoPhase + lfoOffset;
        lfoPhase += lfoIncrement;
        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;

        delayLine.setDelayMs ((std::sin (lfoAngle) + 1.0) / 2.0 * sweepMs * depth + MinDelayMs);
        delayLine.process (y);
        x = y * wet + x;
    }

    double depth = 0.0;
    double wet = 1.0;
    // Twice the longest delay the sweep reaches.
    Delay::Delay<2 * MaxDelayMs> delayLine;
    double lfoSampleRate = 44100.0;
    double lfoRate = 1.0;
    double lfoPhase = 0.0;
    double lfoIncrement = 1.0 / 44100.0 * twoPi;
    double lfoOffset = 0.0;
    double lfoAngle = 0.0;
    // One-channel filters: only channel 0 of each is used. They flush denormal outputs to 0.
    FilterIIR::BiquadRBJ highPass { FilterIIR::highPass, 20.0, 0.5, 0.0, 44100.0 };
    FilterIIR::BiquadRBJ lowPass { FilterIIR::lowPass, 20000.0, 0.5, 0.0, 44100.0 };
};
} // namespace VazirEru::Modulation
