#pragma once

#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VazirEru::ReverbAlgo
{
// One fractional delay line in a float buffer, the line of the reverbs' combs, all-passes and
// feedback networks. Its owner reads it, then writes it, once per sample.
struct FloatDelay
{
    // Allocates and clears floor(rate * maxMs / 1000) samples, restarts the write position and
    // places the read position for the stored delay. Not for the audio thread.
    void prepare (double rate, double maxMs)
    {
        sampleRate = rate;
        length = static_cast<int> (std::floor (rate * maxMs / 1000.0));
        buffer.assign (static_cast<size_t> (std::max (length, 1)), 0.0f);
        writePos = 0;
        place();
    }

    // The read position follows the new delay from the present write position; the buffer stays.
    void setDelayMs (double ms) noexcept
    {
        delayMs = ms;
        place();
    }

    // The delayed value, interpolated between the two slots around the delay. Below one sample of
    // delay the current input stands in for the slot not yet written.
    double read (double input) const noexcept
    {
        const int p = readPos == 0 ? length - 1 : readPos - 1;
        const double newer = readPos == writePos ? input : static_cast<double> (buffer[at (readPos)]);
        return static_cast<double> (buffer[at (p)]) * fraction + (1.0 - fraction) * newer;
    }

    // Stores x (as float) and moves both positions on by one sample.
    void write (double x) noexcept
    {
        buffer[at (writePos)] = tailToFloat (x);
        writePos = writePos + 1 < length ? writePos + 1 : 0;
        readPos = readPos + 1 < length ? readPos + 1 : 0;
    }

    // Whole samples from the read back to the write position: the next this many samples read
    // only what was written before them.
    int wholeDelay() const noexcept
    {
        const int d = writePos - readPos;
        return d < 0 ? d + length : d;
    }

    // read () for each of the next n samples, into out[0], out[stride], ..., with their inputs
    // in[0], in[stride], ...: what the reads between their writes give, for n at most
    // max (1, wholeDelay ()). Nothing moves.
    void readSpan (const double* in, double* out, int stride, int n) const noexcept
    {
        if (n <= 0)
            return;
        const double rest = 1.0 - fraction;
        const float* b = buffer.data();
        // The first sample may find its newer slot unwritten or its older one across the wrap.
        const int r0 = readPos;
        const double newer = r0 == writePos ? in[0] : static_cast<double> (b[r0]);
        out[0] = static_cast<double> (b[r0 == 0 ? length - 1 : r0 - 1]) * fraction + rest * newer;
        // Then runs without a wrap: sample i reads slots r0 + i - 1 and r0 + i.
        for (int i = 1; i < n;)
        {
            int r = r0 + i;
            r = r >= length ? r - length : r;
            const int run = std::min (n - i, r == 0 ? 1 : length - r);
            if (r == 0)
                out[i * stride] = static_cast<double> (b[length - 1]) * fraction + rest * static_cast<double> (b[0]);
            else
                for (int k = 0; k < run; ++k)
                    out[(i + k) * stride] = static_cast<double> (b[r + k - 1]) * fraction + rest * static_cast<double> (b[r + k]);
            i += run;
        }
    }

    // write () for n values in[0], in[stride], ...
    void writeSpan (const double* in, int stride, int n) noexcept
    {
        float* b = buffer.data();
        for (int i = 0; i < n;)
        {
            const int run = std::min (n - i, length - writePos);
            for (int k = 0; k < run; ++k)
                b[writePos + k] = tailToFloat (in[(i + k) * stride]);
            writePos += run;
            writePos = writePos >= length ? 0 : writePos;
            i += run;
        }
        readPos += n % length;
        readPos = readPos >= length ? readPos - length : readPos;
    }

    std::vector<float> buffer;
    int length = 0;
    int writePos = 0;
    int readPos = 0;
    double sampleRate = 44100.0;
    double delayMs = 0.0;
    double fraction = 0.0;

private:
    static size_t at (int i) noexcept { return static_cast<size_t> (i); }

    void place() noexcept
    {
        // A delay beyond the line (or below 0) would read outside the buffer; it stops at the ends.
        const double longest = std::max (length - 1, 0);
        const double x = std::min (std::max (delayMs * 0.001 * sampleRate, 0.0), longest);
        const int n = static_cast<int> (x);
        readPos = writePos - n < 0 ? writePos - n + length : writePos - n;
        fraction = x - n;
    }
};
} // namespace VazirEru::ReverbAlgo
