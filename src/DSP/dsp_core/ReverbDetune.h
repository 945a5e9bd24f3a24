#pragma once

#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VazirEru::ReverbAlgo
{
// A delay line of at most 100 ms whose delay a sine oscillator sweeps between 0 and depthMs: a
// slow pitch wobble that keeps the reverbs' repetitions from ringing metallic.
class Detune
{
public:
    // Allocates and clears the line for the rate, places the read position for the current delay
    // and sets the oscillator's step. The phase stays. Not for the audio thread.
    void prepare (double rate)
    {
        sampleRate = rate;
        samplesPerMs = static_cast<float> (0.001 * rate);
        length = static_cast<int> (std::floor (0.1 * rate));
        buffer.assign (static_cast<size_t> (std::max (length, 1)), 0.0f);
        writePos = 0;
        longestDelay = static_cast<float> (std::max (length - 1, 0));
        place();
        lfoSampleRate = rate;
        phaseInc = rateHz / rate * period;
    }

    // One sample in place.
    void process (double& x) noexcept
    {
        const float s = fastSine (static_cast<float> (phase));
        phase += phaseInc;
        if (phase >= 0.5 * period)
            phase -= period;

        delayMs = static_cast<float> ((s + 1.0f) * 0.5 * depthMs);
        place();

        // Below one sample of delay the current input stands in for the slot not yet written.
        const float input = tailToFloat (x);
        const float d = readPos == writePos ? input : buffer[at (readPos)];
        const float p = buffer[at (readPos == 0 ? length - 1 : readPos - 1)];
        buffer[at (writePos)] = input;
        x = fraction * p + (1.0f - fraction) * d;

        // The read position follows from the next sweep step, so only the write position moves.
        writePos = writePos + 1 < length ? writePos + 1 : 0;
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
    float longestDelay = 0.0f; // in samples
    static size_t at (int i) noexcept { return static_cast<size_t> (i); }

    void place() noexcept
    {
        // A depth beyond the line would read outside the buffer; the delay stops at its end.
        const float y = std::min (std::max (delayMs * samplesPerMs, 0.0f), longestDelay);
        const int whole = static_cast<int> (y); // the floor, y being at least 0
        readPos = writePos - whole < 0 ? writePos - whole + length : writePos - whole;
        fraction = y - static_cast<float> (whole);
    }
};
} // namespace VazirEru::ReverbAlgo
