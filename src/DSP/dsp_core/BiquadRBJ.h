#pragma once

#include "DSP/dsp_core/FilterMath.h"

#include <cmath>

namespace VazirEru::FilterIIR
{
// Normalised biquad coefficients; a0 is kept raw for reference only.
struct BiquadCoefficients
{
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
};

// Biquad types of the cookbook calculation.
enum BiquadType
{
    peaking = 0,
    lowShelf = 1,
    highShelf = 2,
    lowPass = 3,
    highPass = 4
};

// What the coefficients take from the frequency, the quality and the rate: the sine and cosine
// of the centre and the bandwidth term. The gain enters only afterwards.
struct BiquadShape
{
    double s = 0.0, c = 1.0, alpha = 0.0;
};

BiquadShape computeBiquadShape (int type, double freq, double q, double sampleRate) noexcept;

// The coefficients of a shape at a gain; with the shape of computeBiquadShape, exactly those of
// computeBiquadCoefficients.
BiquadCoefficients computeBiquadCoefficients (int type, const BiquadShape& shape, double gainDb) noexcept;
// The same with the amplitude A = 10^(gainDb / 40) given.
BiquadCoefficients computeBiquadCoefficientsForAmplitude (int type, const BiquadShape& shape, double A) noexcept;

// Cookbook coefficients with this system's bandwidth term (see the .cpp).
BiquadCoefficients computeBiquadCoefficients (int type, double freq, double q, double gainDb,
                                              double sampleRate) noexcept;

// Direct form I memory of one channel.
struct BiquadState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    template <bool FlushDenormals>
    double step (const BiquadCoefficients& k, double x) noexcept
    {
        double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
        if constexpr (FlushDenormals)
            y = flushDenormal (y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { *this = {}; }
};

// The stereo biquad shared by the global filter and its VazirEru twin; they differ only in
// flushing denormal outputs.
template <bool FlushDenormals>
class StereoBiquad
{
public:
    StereoBiquad() { recompute(); }
    StereoBiquad (int filterType, double frequency, double quality, double gain, double rate)
        : sampleRate (rate), freq (frequency), q (quality), gainDb (gain), type (filterType)
    {
        recompute();
    }

    static BiquadCoefficients calcCoeffs (int type, double freq, double q, double gainDb,
                                          double sampleRate) noexcept
    {
        return computeBiquadCoefficients (type, freq, q, gainDb, sampleRate);
    }

    // Stores the rate, clears both channels and recomputes the coefficients.
    void initialize (double rate) noexcept
    {
        sampleRate = rate;
        reset();
        recompute();
    }

    void reset() noexcept
    {
        state[0].reset();
        state[1].reset();
    }

    // Parameter changes keep the filter memory so sweeps stay continuous.
    void setFreq (double f) noexcept { freq = f; recompute(); }
    void setQ (double newQ) noexcept { q = newQ; recompute(); }
    // Only the gain moves: the shape (sine, cosine, bandwidth) is kept, so a gain that moves per
    // sample costs no trigonometry.
    void setGainDb (double g) noexcept
    {
        gainDb = g;
        coeffs = computeBiquadCoefficients (type, shape, gainDb);
    }

    // For a gain that moves every sample: A = 10^(g / 40) as an exponential (the same to the last
    // bit or two), and nothing worked out while the gain stands.
    void followGainDb (double g) noexcept
    {
        if (g == gainDb)
            return;
        gainDb = g;
        constexpr double ln10Over40 = 0.05756462732485115;
        coeffs = computeBiquadCoefficientsForAmplitude (type, shape, std::exp (g * ln10Over40));
    }
    void setType (int t) noexcept { type = t; recompute(); }
    void setParameters (int t, double f, double newQ, double g) noexcept
    {
        type = t;
        freq = f;
        q = newQ;
        gainDb = g;
        recompute();
    }
    void setCoefficients (const BiquadCoefficients& k) noexcept { coeffs = k; }

    double processSample (int channel, double x) noexcept
    {
        return state[channel].template step<FlushDenormals> (coeffs, x);
    }

    void process (double& left, double& right) noexcept
    {
        left = state[0].template step<FlushDenormals> (coeffs, left);
        right = state[1].template step<FlushDenormals> (coeffs, right);
    }

    // Flat: the numerator equals the denominator (a shelf or a peak at 0 dB), so in exact
    // arithmetic the output is the input once the memory agrees.
    bool isFlat() const noexcept
    {
        return coeffs.b0 == 1.0 && coeffs.b1 == coeffs.a1 && coeffs.b2 == coeffs.a2;
    }

    // Whether a channel's last two outputs lie within `tolerance` of its last two inputs.
    bool memoryAgrees (int channel, double tolerance) const noexcept
    {
        const auto& m = state[channel];
        return std::abs (m.y1 - m.x1) <= tolerance && std::abs (m.y2 - m.x2) <= tolerance;
    }

    // The memory a flat filter has after passing these two inputs (the last one first).
    void passedUnchanged (int channel, double last, double beforeLast) noexcept
    {
        auto& m = state[channel];
        m.x1 = m.y1 = last;
        m.x2 = m.y2 = beforeLast;
    }

    double getSampleRate() const noexcept { return sampleRate; }
    double getFreq() const noexcept { return freq; }
    double getQ() const noexcept { return q; }
    double getGainDb() const noexcept { return gainDb; }
    int getType() const noexcept { return type; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coeffs; }
    const BiquadState& getState (int channel) const noexcept { return state[channel]; }
    // For loops that run both channels side by side (StereoBiquadLanes).
    BiquadState& stateOf (int channel) noexcept { return state[channel]; }

private:
    void recompute() noexcept
    {
        shape = computeBiquadShape (type, freq, q, sampleRate);
        coeffs = computeBiquadCoefficients (type, shape, gainDb);
    }

    double sampleRate = 44100.0;
    double freq = 1000.0;
    double q = 0.7071;
    double gainDb = 0.0;
    int type = peaking;
    BiquadShape shape;
    BiquadCoefficients coeffs;
    BiquadState state[2];
};

// The VazirEru biquad: flushes denormal outputs to zero.
class BiquadRBJ : public StereoBiquad<true>
{
public:
    using StereoBiquad<true>::StereoBiquad;
};
} // namespace VazirEru::FilterIIR
