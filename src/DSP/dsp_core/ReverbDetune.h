#pragma once

#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace VazirEru::ReverbAlgo
{
// A delay line of at most 100 ms whose delay a sine oscillator sweeps between 0 and depthMs: a
// slow pitch wobble that keeps the reverbs' repetitions from ringing metallic.
//
// The sweep does not depend on the signal, so it is worked out for the next 64 samples at a time:
// the oscillator steps and delay placements then run back to back, and each sample only reads
// and writes the line. A new depth takes effect from the next run of 64 samples.
class Detune
{
public:
    static constexpr int sweepAhead = 64;

    // Allocates and clears the line for the rate and sets the oscillator's step; the phase stays.
    // Not for the audio thread.
    void prepare (double rate)
    {
        sampleRate = rate;
        samplesPerMs = static_cast<float> (0.001 * rate);
        length = static_cast<int> (std::floor (0.1 * rate));
        buffer.assign (static_cast<size_t> (std::max (length, 1)), 0.0f);
        writePos = 0;
        longestDelay = static_cast<float> (std::max (length - 1, 0));
        lfoSampleRate = rate;
        phaseInc = rateHz / rate * period;
        sweepIndex = sweepAhead;
    }

    // What one sample reads: the slots around the delay and the fraction between them.
    struct Tap
    {
        float fraction, older, newer;
    };

    // One sample in place.
    void process (double& x) noexcept
    {
        const Tap t = tap (tailToFloat (x));
        x = t.fraction * t.older + (1.0f - t.fraction) * t.newer;
    }

    // One step of the sweep for an input already on its way into the line: what it reads, before
    // the input is written and the line moves on.
    Tap tap (float input) noexcept
    {
        if (sweepIndex == sweepAhead)
            planSweep();
        const auto i = static_cast<size_t> (sweepIndex++);
        const int whole = sweepWhole[i];
        delayMs = sweepMs[i];
        fraction = sweepFraction[i];
        readPos = writePos - whole < 0 ? writePos - whole + length : writePos - whole;

        // Below one sample of delay the current input stands in for the slot not yet written.
        const float d = whole == 0 ? input : buffer[at (readPos)];
        const float p = buffer[at (readPos == 0 ? length - 1 : readPos - 1)];
        buffer[at (writePos)] = input;
        writePos = writePos + 1 < length ? writePos + 1 : 0;
        return { fraction, p, d };
    }

    double depthMs = 0.0;
    std::vector<float> buffer;
    int length = 0;
    int writePos = 0;
    int readPos = 0;
    double sampleRate = 44100.0;
    float samplesPerMs = 44.1f;
    float delayMs = 0.0f;
    float fraction = 0.0f;
    double lfoSampleRate = 44100.0;
    double rateHz = 1.0;
    double phase = 0.0;
    double phaseInc = 0.0;
    double period = 6.28318530718;

private:
    static size_t at (int i) noexcept { return static_cast<size_t> (i); }

    // The next 64 delays: the oscillator's value s at each step (its phase kept in
    // [-period / 2, period / 2)) sets the delay (s + 1) / 2 * depthMs, split into whole samples
    // and a fraction.
    void planSweep() noexcept
    {
        std::array<float, sweepAhead> phases;
        for (auto& p : phases)
        {
            p = static_cast<float> (phase);
            phase += phaseInc;
            if (phase >= 0.5 * period)
                phase -= period;
        }
        for (size_t i = 0; i < sweepAhead; ++i)
        {
            const float ms = static_cast<float> ((fastSine (phases[i]) + 1.0f) * 0.5 * depthMs);
            sweepMs[i] = ms;
            // A depth beyond the line would read outside the buffer; the delay stops at its end.
            const float y = std::min (std::max (ms * samplesPerMs, 0.0f), longestDelay);
            sweepWhole[i] = static_cast<int> (y); // the floor, y being at least 0
            sweepFraction[i] = y - static_cast<float> (sweepWhole[i]);
        }
        sweepIndex = 0;
    }

    float longestDelay = 0.0f; // in samples
    std::array<float, sweepAhead> sweepMs {};
    std::array<int, sweepAhead> sweepWhole {};
    std::array<float, sweepAhead> sweepFraction {};
    int sweepIndex = sweepAhead;
};
} // namespace VazirEru::ReverbAlgo
