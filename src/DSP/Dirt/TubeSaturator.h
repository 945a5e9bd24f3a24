#pragma once

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Dirt/TubeShaping.h"
#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/Utility.h"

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
        const double shaped = TubeShaping::knee (sample * g);
        const double average = biasFilter.processSample (channel, shaped);
        const double bias = 0.5 * std::min (average, 0.0);
        const double s = shaped + bias;

        const float sat = TubeShaping::curve (static_cast<float> (s), static_cast<float> (exponent));
        const double w = mixSmoother.step (mix);

        double lossDb = levelDb (s) - levelDb (sat);
        lossFollower[channel].process (lossDb);

        const float gr = std::pow (10.0f, static_cast<float> (-lossDb) * 0.05f);
        const float trim = trimFor (d);
        sample = (1.0 - w) * sample + w * trim * gr * s;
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
                const float sat = TubeShaping::curve (static_cast<float> (s), static_cast<float> (exponent));
                double lossDb = levelDb (s) - levelDb (sat);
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

    double levelDb (double x) const noexcept
    {
        return VazirEru::Utility::levelDb (std::abs (x), levelFloor, -100.0);
    }
};
