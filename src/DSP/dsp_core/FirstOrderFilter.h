#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <cmath>

// First-order low-pass or high-pass of the reverbs' damping and cut filters, in double precision:
// y = b0 * x + b1 * x1 - a1 * y1.
struct FirstOrderFilter
{
    enum class Form
    {
        lowPass,
        highPass
    };

    explicit FirstOrderFilter (Form filterForm = Form::lowPass, double frequency = 1000.0,
                               double rate = 44100.0) noexcept
        : sampleRate (rate), freq (frequency), form (filterForm)
    {
        computeCoefficients();
    }

    // Stores the rate, clears the state and recomputes the coefficients.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        x1 = 0.0;
        y1 = 0.0;
        computeCoefficients();
    }

    // A new cut-off keeps the state, so a change while sound passes stays continuous.
    void setFreq (double hz) noexcept
    {
        freq = hz;
        computeCoefficients();
    }

    double process (double x) noexcept
    {
        // A decaying state would otherwise settle in subnormal numbers, which cost many times a
        // normal step, and stay there.
        const double y = VazirEru::ReverbAlgo::flushSubnormal (b0 * x + b1 * x1 - a1 * y1);
        x1 = x;
        y1 = y;
        return y;
    }

    void computeCoefficients() noexcept
    {
        // Past Nyquist (20 kHz damping at 22.05 or 32 kHz) the pole would leave the unit circle.
        const double w = 6.28318530718 * VazirEru::FilterIIR::clampBelowNyquist (freq, sampleRate)
                         / sampleRate;
        const double k = std::cos (w) / (1.0 + std::sin (w));
        if (form == Form::lowPass)
        {
            b0 = (1.0 - k) / 2.0;
            b1 = b0;
        }
        else
        {
            b0 = (1.0 + k) / 2.0;
            b1 = -b0;
        }
        a1 = -k;
    }

    double sampleRate;
    double freq;
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    double x1 = 0.0, y1 = 0.0;
    Form form;
};
