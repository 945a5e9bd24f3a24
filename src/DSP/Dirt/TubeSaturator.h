#pragma once

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Dirt/TubeShaping.h"
#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/Utility.h"
#include "DSP/dsp_core/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The tube's asymmetric waveshaper, applied as a smoothed gain. The sample is pushed through the
// knee and shifted down by a slow average of its own negative excursions (the bias); the loss of
// level the curve would cause is followed per channel and applied to that signal, so the
// follower times shape how the saturation breathes.
//
// PreGainDb and TrimDb are the gains before and after the shaper at full drive; MaxReleaseMs and
// MaxAttackMs are the loss followers' times at full Smooth and Dynamics.
template <int PreGainDb, int TrimDb, int MaxReleaseMs, int MaxAttackMs>
class TubeSaturator
{
public:
    static constexpr double smoothingMs = 20.0;
    static constexpr double maxReleaseMs = MaxReleaseMs;
    static constexpr double maxAttackMs = MaxAttackMs;

    // While resting, the input of the loss followers is kept for this many samples, more than
    // the longest follower (5 ms) needs at any rate to forget where it started.
    static constexpr int restHistory = 8192;

    TubeSaturator()
    {
        driveSmoother.init (44100.0);
        mixSmoother.init (44100.0);
        for (auto& h : restInput)
            h.assign (restHistory, 0.0);
    }

    // Coefficients for the rate; smoothed values and follower states carry on, the bias filters
    // start from silence.
    void initialize (double sampleRate) noexcept
    {
        driveSmoother.init (sampleRate);
        mixSmoother.init (sampleRate);
        for (auto& f : lossFollower)
            f.init (sampleRate);
        biasFilter.initialize (sampleRate);
    }

    // Follower times as shares (0..1) of their largest values.
    void setReleaseShare (double share) noexcept
    {
        for (auto& f : lossFollower)
            FollowerTimes::setRelease (f, maxReleaseMs * share);
    }

    void setAttackShare (double share) noexcept
    {
        for (auto& f : lossFollower)
            FollowerTimes::setAttack (f, maxAttackMs * share);
    }

    // The pre-gain for a smoothed drive d, in single precision like the rest of the gain path.
    static double preGain (double d) noexcept
    {
        return std::pow (10.0f, static_cast<float> (d) * (float) PreGainDb * 0.05f);
    }

    // The same, worked out again only when the drive has moved since the last call.
    double preGainFor (double d) noexcept
    {
        if (d != preGainDrive)
        {
            preGainDrive = d;
            preGainValue = preGain (d);
        }
        return preGainValue;
    }

    // The output trim for a smoothed drive d, in single precision; worked out again only when the
    // drive has moved.
    float trimFor (double d) noexcept
    {
        if (d != trimDrive)
        {
            trimDrive = d;
            trimValue = std::pow (10.0f, static_cast<float> (d) * (float) TrimDb * 0.05f);
        }
        return trimValue;
    }

    // One sample of one channel (0 or 1), in place, at smoothed drive d and its pre-gain g.
    void processSample (double& sample, int channel, double d, double g) noexcept
    {
        const Shaped x = shape (sample, channel, g);
        const double w = mixSmoother.step (mix);
        finish (sample, channel, d, x, w, std::log (lossArgument (x)));
    }

    // Both channels of a pair, as processSample on the left and then on the right, with the
    // logarithms of both losses worked out together.
    void processPair (double& left, double& right, double d, double g) noexcept
    {
        const Shaped xL = shape (left, 0, g);
        const double wL = mixSmoother.step (mix);
        const Shaped xR = shape (right, 1, g);
        const double wR = mixSmoother.step (mix);
        using namespace VazirEru::Utility;
        const __m128d logs = logPair (_mm_set_pd (lossArgument (xR), lossArgument (xL)));
        double lossL = lossFromLog (xL, _mm_cvtsd_f64 (logs));
        double lossR = lossFromLog (xR, _mm_cvtsd_f64 (_mm_unpackhi_pd (logs, logs)));
        lossFollower[0].process (lossL);
        lossFollower[1].process (lossR);

        // 10^(-loss / 20) of each side's loss rounded to single precision, through the exponential
        // in double precision, then rounded.
        const __m128 exponents = _mm_mul_ps (_mm_setr_ps (static_cast<float> (-lossL), static_cast<float> (-lossR), 0.0f, 0.0f),
                                             _mm_set1_ps (0.05f));
        const __m128 gains = _mm_cvtpd_ps (expPair (_mm_mul_pd (_mm_cvtps_pd (exponents), _mm_set1_pd (ln10))));
        const float trim = trimFor (d);
        left = output (left, wL, trim, _mm_cvtss_f32 (gains), xL.s);
        right = output (right, wR, trim, _mm_cvtss_f32 (_mm_shuffle_ps (gains, gains, 1)), xR.s);
    }

    // At drive 0 with the wet share settled at 0 the stage passes its input unchanged: only the
    // bias average moves, and what the loss followers would have seen is kept for wake().
    bool isResting() const noexcept
    {
        return drive == 0.0 && mix == 0.0 && driveSmoother.current == 0.0 && driveSmoother.previous == 0.0
               && mixSmoother.current == 0.0 && mixSmoother.previous == 0.0;
    }

    // One sample of one channel while resting: the same bias average as processSample at drive 0
    // (pre-gain 1) and the same output, the input plus a wet part of exactly 0 (which only decides
    // the sign of a zero, as there).
    void restSample (double& sample, int channel) noexcept
    {
        const double shaped = TubeShaping::knee (sample);
        const double average = biasFilter.processSample (channel, shaped);
        const double s = shaped + 0.5 * std::min (average, 0.0);
        auto& kept = restInput[(size_t) channel];
        kept[(size_t) restWrite[channel]] = s;
        if (++restWrite[channel] == restHistory)
            restWrite[channel] = 0;
        ++restCount[channel];
        sample += 0.0 * s;
    }

    // Brings the loss followers up to date with what they missed while resting: the kept input
    // through the curve and the level comparison, as processSample runs them.
    void wake() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            const long long n = std::min<long long> (restCount[c], restHistory);
            int r = (int) ((restWrite[c] - n + restHistory) % restHistory);
            for (long long i = 0; i < n; ++i)
            {
                const double s = restInput[(size_t) c][(size_t) r];
                if (++r == restHistory)
                    r = 0;
                const Shaped x { s, TubeShaping::curve (static_cast<float> (s), static_cast<float> (exponent)) };
                double lossDb = lossFromLog (x, std::log (lossArgument (x)));
                lossFollower[c].process (lossDb);
            }
            restCount[c] = 0;
        }
    }

    double exponent = 51.0;
    double drive = 0.0;
    double mix = 0.0;
    float levelFloor = 1.0e-5f;
    SmootherGeneric<double> driveSmoother { smoothingMs, 0.0 };
    SmootherGeneric<double> mixSmoother { smoothingMs, 0.0 };
    PeakFollower lossFollower[2];
    VazirEru::FilterIIR::BiquadRBJ biasFilter { VazirEru::FilterIIR::lowPass, 10.0, 0.707, 0.0, 44100.0 };

private:
    double preGainDrive = 0.0, preGainValue = 1.0;
    double trimDrive = 0.0;
    float trimValue = 1.0f;
    std::vector<double> restInput[2];
    int restWrite[2] = { 0, 0 };
    long long restCount[2] = { 0, 0 };

    // A sample after the knee and the bias, and after the curve.
    struct Shaped
    {
        double s;
        float sat;
    };

    Shaped shape (double sample, int channel, double g) noexcept
    {
        const double shaped = TubeShaping::knee (sample * g);
        const double average = biasFilter.processSample (channel, shaped);
        const double bias = 0.5 * std::min (average, 0.0);
        const double s = shaped + bias;
        return { s, TubeShaping::curve (static_cast<float> (s), static_cast<float> (exponent)) };
    }

    // The loss of level the curve causes is the level of s minus that of the curve's output, each
    // in dB and floored at -100 dB. Where neither lies below the floor it is the level of their
    // ratio: one logarithm, of what this gives.
    double lossArgument (const Shaped& x) const noexcept
    {
        const double a = std::abs (x.s), b = std::abs (static_cast<double> (x.sat));
        const bool aAbove = a >= levelFloor, bAbove = b >= levelFloor;
        return aAbove && bAbove ? a / b : aAbove ? a : bAbove ? b : 1.0;
    }

    // The loss in dB from the natural logarithm of lossArgument.
    double lossFromLog (const Shaped& x, double logArgument) const noexcept
    {
        using VazirEru::Utility::DB_PER_NEPER;
        const bool aAbove = std::abs (x.s) >= levelFloor, bAbove = std::abs (static_cast<double> (x.sat)) >= levelFloor;
        if (aAbove)
            return bAbove ? logArgument * DB_PER_NEPER : logArgument * DB_PER_NEPER + 100.0;
        return bAbove ? -100.0 - logArgument * DB_PER_NEPER : 0.0;
    }

    void finish (double& sample, int channel, double d, const Shaped& x, double w, double logArgument) noexcept
    {
        double lossDb = lossFromLog (x, logArgument);
        lossFollower[channel].process (lossDb);

        const float gr = std::pow (10.0f, static_cast<float> (-lossDb) * 0.05f);
        sample = output (sample, w, trimFor (d), gr, x.s);
    }

    static double output (double sample, double w, float trim, float gr, double s) noexcept
    {
        return (1.0 - w) * sample + w * trim * gr * s;
    }

    static constexpr double ln10 = 2.302585092994046;
};
