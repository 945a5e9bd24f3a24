#pragma once

#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>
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

    // One sample in place.
    void process (double& x) noexcept
    {
        if (sweepIndex == sweepAhead)
            planSweep();
        const auto i = static_cast<size_t> (sweepIndex++);
        const int whole = sweepWhole[i];
        delayMs = sweepMs[i];
        fraction = sweepFraction[i];
        readPos = writePos - whole < 0 ? writePos - whole + length : writePos - whole;

        // Below one sample of delay the current input stands in for the slot not yet written.
        const float input = tailToFloat (x);
        const float d = whole == 0 ? input : buffer[at (readPos)];
        const float p = buffer[at (readPos == 0 ? length - 1 : readPos - 1)];
        buffer[at (writePos)] = input;
        x = fraction * p + (1.0f - fraction) * d;

        writePos = writePos + 1 < length ? writePos + 1 : 0;
    }

    // process () on n samples x[0], x[stride], ... in place. Where the sweep's delays stay well
    // within the line, a run's inputs are all written first and then read back: every read lies
    // behind its own sample's slot, and no slot it needs is overwritten.
    void processSpan (double* x, int stride, int n) noexcept
    {
        while (n > 0)
        {
            if (sweepIndex == sweepAhead)
                planSweep();
            const int m = std::min (n, sweepAhead - sweepIndex);
            if (sweepLongest + m < length)
                runPlanned (x, stride, m);
            else
                for (int k = 0; k < m; ++k)
                    process (x[k * stride]);
            x += m * stride;
            n -= m;
        }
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

    // m steps of the planned sweep (within one plan), the inputs written first.
    void runPlanned (double* x, int stride, int m) noexcept
    {
        float* b = buffer.data();
        for (int k = 0; k < m;)
        {
            const int w = writePos + k < length ? writePos + k : writePos + k - length;
            const int run = std::min (m - k, length - w);
            for (int j = 0; j < run; ++j)
                b[w + j] = tailToFloat (x[(k + j) * stride]);
            k += run;
        }
        const int* whole = sweepWhole.data() + sweepIndex;
        const float* fractions = sweepFraction.data() + sweepIndex;
        // Four steps at a time: their read positions as integer lanes, their values gathered.
        const __m128i lengths = _mm_set1_epi32 (length);
        auto wrapped = [&lengths] (__m128i i) { return _mm_add_epi32 (i, _mm_and_si128 (_mm_cmplt_epi32 (i, _mm_setzero_si128()), lengths)); };
        alignas (16) int newerAt[4], olderAt[4];
        int k = 0;
        for (; k + 4 <= m; k += 4)
        {
            __m128i slot = _mm_add_epi32 (_mm_set1_epi32 (writePos + k), _mm_setr_epi32 (0, 1, 2, 3));
            slot = _mm_sub_epi32 (slot, _mm_andnot_si128 (_mm_cmplt_epi32 (slot, lengths), lengths));
            const __m128i r = wrapped (_mm_sub_epi32 (slot, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (whole + k))));
            _mm_store_si128 (reinterpret_cast<__m128i*> (newerAt), r);
            _mm_store_si128 (reinterpret_cast<__m128i*> (olderAt), wrapped (_mm_sub_epi32 (r, _mm_set1_epi32 (1))));
            const __m128 d = _mm_setr_ps (b[newerAt[0]], b[newerAt[1]], b[newerAt[2]], b[newerAt[3]]);
            const __m128 p = _mm_setr_ps (b[olderAt[0]], b[olderAt[1]], b[olderAt[2]], b[olderAt[3]]);
            const __m128 f = _mm_loadu_ps (fractions + k);
            const __m128 y = _mm_add_ps (_mm_mul_ps (f, p), _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), f), d));
            const __m128d low = _mm_cvtps_pd (y), high = _mm_cvtps_pd (_mm_movehl_ps (y, y));
            _mm_storel_pd (x + k * stride, low);
            _mm_storeh_pd (x + (k + 1) * stride, low);
            _mm_storel_pd (x + (k + 2) * stride, high);
            _mm_storeh_pd (x + (k + 3) * stride, high);
        }
        int r = k > 0 ? newerAt[3] : readPos;
        for (; k < m; ++k)
        {
            const int slot = writePos + k < length ? writePos + k : writePos + k - length;
            r = slot - whole[k] < 0 ? slot - whole[k] + length : slot - whole[k];
            const float d = b[r];
            const float p = b[r == 0 ? length - 1 : r - 1];
            const float f = fractions[k];
            x[k * stride] = f * p + (1.0f - f) * d;
        }
        const auto last = static_cast<size_t> (sweepIndex + m - 1);
        delayMs = sweepMs[last];
        fraction = sweepFraction[last];
        readPos = r;
        writePos = writePos + m < length ? writePos + m : writePos + m - length;
        sweepIndex += m;
    }

    // The next 64 delays: the oscillator's value s at each step (its phase kept in
    // [-period / 2, period / 2)) sets the delay (s + 1) / 2 * depthMs, split into whole samples
    // and a fraction.
    void planSweep() noexcept
    {
        std::array<float, sweepAhead> phases;
        double ph = phase;
        const double step = phaseInc, half = 0.5 * period, turn = period;
        for (auto& p : phases)
        {
            p = static_cast<float> (ph);
            ph += step;
            if (ph >= half)
                ph -= turn;
        }
        phase = ph;
        for (size_t i = 0; i < sweepAhead; ++i)
        {
            const float ms = static_cast<float> ((fastSine (phases[i]) + 1.0f) * 0.5 * depthMs);
            sweepMs[i] = ms;
            // A depth beyond the line would read outside the buffer; the delay stops at its end.
            const float y = std::min (std::max (ms * samplesPerMs, 0.0f), longestDelay);
            sweepWhole[i] = static_cast<int> (y); // the floor, y being at least 0
            sweepFraction[i] = y - static_cast<float> (sweepWhole[i]);
        }
        sweepLongest = *std::max_element (sweepWhole.begin(), sweepWhole.end());
        sweepIndex = 0;
    }

    float longestDelay = 0.0f; // in samples
    std::array<float, sweepAhead> sweepMs {};
    std::array<int, sweepAhead> sweepWhole {};
    std::array<float, sweepAhead> sweepFraction {};
    int sweepIndex = sweepAhead;
    int sweepLongest = 0; // the longest whole delay of the plan
};
} // namespace VazirEru::ReverbAlgo
