#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/ReverbMath.h"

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
        using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
        Pair xs[stretch], ys[stretch];
        for (int h = 0; h < stretch; ++h)
        {
            xs[h] = Pair { left.xHistory[h], right.xHistory[h] };
            ys[h] = Pair { left.yHistory[h], right.yHistory[h] };
        }
        const Pair coef { left.coef, right.coef };

        // Sample h of each group of four meets history slot h, written four samples earlier.
        int i = 0;
        auto step = [&] (int h) {
            Pair x;
            std::memcpy (&x, pairs + 2 * (i + h), sizeof x);
            const Pair y = coef * x + xs[h] - coef * ys[h];
            xs[h] = x;
            ys[h] = y;
            std::memcpy (pairs + 2 * (i + h), &y, sizeof y);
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
            left.xHistory[j] = flushTail (xs[h][0]);
            right.xHistory[j] = flushTail (xs[h][1]);
            left.yHistory[j] = flushTail (ys[h][0]);
            right.yHistory[j] = flushTail (ys[h][1]);
        }
    }

    double freq = 2500.0;
    double sampleRate = 44100.0;
    double coef = 0.0;
    double xHistory[stretch] {}; // the last four inputs, oldest first
    double yHistory[stretch] {}; // the last four outputs, oldest first
};
