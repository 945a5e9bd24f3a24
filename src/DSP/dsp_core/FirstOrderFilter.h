#pragma once

#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <array>
#include <cmath>
#include <cstddef>

// Cut-off, form and coefficients of a first-order low-pass or high-pass, in double precision:
// y = b0 * x + b1 * x1 - a1 * y1.
struct FirstOrderCoefficients
{
    enum class Form
    {
        lowPass,
        highPass
    };

    explicit FirstOrderCoefficients (Form filterForm = Form::lowPass, double frequency = 1000.0,
                                     double rate = 44100.0) noexcept
        : sampleRate (rate), freq (frequency), form (filterForm)
    {
        computeCoefficients();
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

    // One step from the input and the previous input and output. A decaying state would otherwise
    // settle in subnormal numbers, which cost many times a normal step, and stay there.
    double step (double x, double x1, double y1) const noexcept
    {
        return VazirEru::ReverbAlgo::flushSubnormal (b0 * x + b1 * x1 - a1 * y1);
    }

    double sampleRate;
    double freq;
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    Form form;
};

// A first-order low-pass or high-pass: the reverbs' damping and cut filters.
struct FirstOrderFilter : FirstOrderCoefficients
{
    using FirstOrderCoefficients::FirstOrderCoefficients;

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
        const double y = step (x, x1, y1);
        x1 = x;
        y1 = y;
        return y;
    }

    double x1 = 0.0, y1 = 0.0;
};

// N first-order filters sharing one cut-off and form, each with its own state, run together on
// N inputs: stored lane by lane, they run as vector operations. Each lane behaves as a
// FirstOrderFilter.
template <size_t N>
struct FirstOrderFilterBank : FirstOrderCoefficients
{
    using FirstOrderCoefficients::FirstOrderCoefficients;

    // Stores the rate, clears every state and recomputes the coefficients.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        x1.fill (0.0);
        y1.fill (0.0);
        computeCoefficients();
    }

    // A new cut-off keeps the states.
    void setFreq (double hz) noexcept
    {
        freq = hz;
        computeCoefficients();
    }

    void process (const std::array<double, N>& in, std::array<double, N>& out) noexcept
    {
        for (size_t k = 0; k < N; ++k)
        {
            const double y = step (in[k], x1[k], y1[k]);
            x1[k] = in[k];
            y1[k] = y;
            out[k] = y;
        }
    }

    std::array<double, N> x1 {}, y1 {};
};
