#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// One stage of the spring's dispersion chain: a first-order all-pass stretched over four samples,
// y = c * x + x(n - 4) - c * y(n - 4), with c = (t - 1) / (t + 1) and t = tan(pi * freq / rate).
// A long chain of them turns an impulse into a falling chirp.
struct StretchedAllPass
{
    static constexpr int stretch = 4;

    // Stores the rate and recomputes the coefficient; the history stays, unless it holds a value
    // that is not finite, which would otherwise stay in the chain for good.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        computeCoefficient();

        double sum = 0.0;
        for (int h = 0; h < stretch; ++h)
            sum += xHistory[h] + yHistory[h];
        if (! std::isfinite (sum))
        {
            std::fill (std::begin (xHistory), std::end (xHistory), 0.0);
            std::fill (std::begin (yHistory), std::end (yHistory), 0.0);
        }
    }

    void computeCoefficient() noexcept
    {
        // At or past Nyquist the tangent turns negative and the stage unstable.
        const double t = std::tan (3.14159265359 * VazirEru::FilterIIR::clampBelowNyquist (freq, sampleRate)
                                   / sampleRate);
        coef = (t - 1.0) / (t + 1.0);
    }

    // Runs a left and a right stage in place over n sample pairs, interleaved left, right. Both
    // channels run as one vector of two, and the four-back inputs and outputs of the recursion
    // stay in registers.
    // A run of up to 64 samples lowers a history by at most |coef|^16; once it has decayed below
    // the tail floor it is set to 0 at the end of the run, so with inputs that are 0 or above the
    // floor it never reaches subnormal numbers nor circles there.
    static void processPair (StretchedAllPass& left, StretchedAllPass& right, double* pairs, int n) noexcept
    {
        processChain<1> (&left, &right, pairs, n);
    }

    // The same for Stages stages in a row (left[0] .. left[Stages - 1] and their right twins), all
    // in one pass over the samples. A stage's inputs are the outputs of the stage before it, so
    // its four-back inputs are that stage's four-back outputs: the chain keeps Stages + 1
    // histories, and each stage's result goes straight on to the next.
    template <size_t Stages>
    static void processChain (StretchedAllPass* left, StretchedAllPass* right, double* pairs, int n) noexcept
    {
        using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
        // history[s][h]: the inputs of stage s (for s = Stages, the outputs of the last stage).
        Pair history[Stages + 1][stretch];
        Pair coef[Stages];
        for (int h = 0; h < stretch; ++h)
            history[0][h] = Pair { left[0].xHistory[h], right[0].xHistory[h] };
        for (size_t s = 0; s < Stages; ++s)
        {
            jassert (s == 0 || std::memcmp (left[s].xHistory, left[s - 1].yHistory, sizeof left[s].xHistory) == 0);
            coef[s] = Pair { left[s].coef, right[s].coef };
            for (size_t h = 0; h < stretch; ++h)
                history[s + 1][h] = Pair { left[s].yHistory[h], right[s].yHistory[h] };
        }

        // Sample h of each group of four meets history slot h, written four samples earlier.
        int i = 0;
        auto step = [&] (int h) {
            Pair x;
            std::memcpy (&x, pairs + 2 * (i + h), sizeof x);
            for (size_t s = 0; s < Stages; ++s)
            {
                const Pair y = coef[s] * x + history[s][h] - coef[s] * history[s + 1][h];
                history[s][h] = x;
                x = y;
            }
            history[Stages][h] = x;
            std::memcpy (pairs + 2 * (i + h), &x, sizeof x);
        };
        for (; i + stretch <= n; i += stretch)
        {
            step (0);
            step (1);
            step (2);
            step (3);
        }
        const int rest = n - i;
        for (int h = 0; h < rest; ++h)
            step (h);

        // After a remainder the oldest slot is the one after the last written.
        using VazirEru::ReverbAlgo::flushTail;
        for (int j = 0; j < stretch; ++j)
        {
            const int h = (rest + j) % stretch;
            for (size_t s = 0; s <= Stages; ++s)
            {
                const double l = flushTail (history[s][h][0]), r = flushTail (history[s][h][1]);
                if (s < Stages)
                {
                    left[s].xHistory[j] = l;
                    right[s].xHistory[j] = r;
                }
                if (s > 0)
                {
                    left[s - 1].yHistory[j] = l;
                    right[s - 1].yHistory[j] = r;
                }
            }
        }
    }

    double freq = 2500.0;
    double sampleRate = 44100.0;
    double coef = 0.0;
    double xHistory[stretch] {}; // the last four inputs, oldest first
    double yHistory[stretch] {}; // the last four outputs, oldest first
};
