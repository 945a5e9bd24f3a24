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

    // Runs the stage over n samples from in to out (distinct arrays). Both have `stretch` writable
    // slots before index 0, where the stage puts its history: the recursion then reads straight
    // back through the arrays, four samples apart, which lets the loop run in vectors. A decayed
    // history is flushed to 0 instead of circling in subnormal numbers.
    void process (double* in, double* out, int n) noexcept
    {
        std::copy (xHistory, xHistory + stretch, in - stretch);
        std::copy (yHistory, yHistory + stretch, out - stretch);
        for (int i = 0; i < n; ++i)
            out[i] = VazirEru::ReverbAlgo::flushSubnormal (coef * in[i] + in[i - stretch]
                                                          - coef * out[i - stretch]);
        std::copy (in + n - stretch, in + n, xHistory);
        std::copy (out + n - stretch, out + n, yHistory);
    }

    double freq = 2500.0;
    double sampleRate = 44100.0;
    double coef = 0.0;
    double xHistory[stretch] {}; // the last four inputs, oldest first
    double yHistory[stretch] {}; // the last four outputs, oldest first
};
