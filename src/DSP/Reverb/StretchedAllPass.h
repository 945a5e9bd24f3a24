#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <cmath>

// One stage of the spring's dispersion chain: a first-order all-pass stretched over four samples,
// y = c * x + x(n - 4) - c * y(n - 4), with c = (t - 1) / (t + 1) and t = tan(pi * freq / rate).
// A long chain of them turns an impulse into a falling chirp.
struct StretchedAllPass
{
    static constexpr int stretch = 4;

    // Stores the rate and recomputes the coefficient; the history stays.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        computeCoefficient();
    }

    void computeCoefficient() noexcept
    {
        // At or past Nyquist the tangent turns negative and the stage unstable.
        const double t = std::tan (3.14159265359 * VazirEru::FilterIIR::clampBelowNyquist (freq, sampleRate)
                                   / sampleRate);
        coef = (t - 1.0) / (t + 1.0);
    }

    // Runs a left and a right stage over n sample pairs, interleaved left, right, from in to out
    // (distinct arrays). Both arrays have `stretch` writable pairs before index 0, where the
    // stages put their histories: the recursion then reads straight back through the arrays,
    // four pairs apart, and both channels run in one vector. A run of up to 64 samples lowers a
    // history by at most |coef|^16; once it has decayed below the tail floor it is set to 0 at
    // the end of the run, so with inputs that are 0 or above the floor it never reaches subnormal
    // numbers nor circles there.
    static void processPair (StretchedAllPass& left, StretchedAllPass& right, double* in, double* out,
                             int n) noexcept
    {
        constexpr int back = 2 * stretch;
        for (int h = 0; h < stretch; ++h)
        {
            in[2 * h - back] = left.xHistory[h];
            in[2 * h - back + 1] = right.xHistory[h];
            out[2 * h - back] = left.yHistory[h];
            out[2 * h - back + 1] = right.yHistory[h];
        }
        const double coef[2] = { left.coef, right.coef };
        for (int i = 0; i < 2 * n; i += 2)
            for (int c = 0; c < 2; ++c)
                out[i + c] = coef[c] * in[i + c] + in[i + c - back] - coef[c] * out[i + c - back];
        using VazirEru::ReverbAlgo::flushTail;
        for (int h = 0; h < stretch; ++h)
        {
            left.xHistory[h] = flushTail (in[2 * (n + h) - back]);
            right.xHistory[h] = flushTail (in[2 * (n + h) - back + 1]);
            left.yHistory[h] = flushTail (out[2 * (n + h) - back]);
            right.yHistory[h] = flushTail (out[2 * (n + h) - back + 1]);
        }
    }

    double freq = 2500.0;
    double sampleRate = 44100.0;
    double coef = 0.0;
    double xHistory[stretch] {}; // the last four inputs, oldest first
    double yHistory[stretch] {}; // the last four outputs, oldest first
};
