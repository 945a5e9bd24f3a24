#include "DSP/Format/Bitcrusher.h"

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/Common/TransientAmount.h"
#include "DSP/dsp_core/Utility.h"
#include "DSP/dsp_core/VectorMath.h"

#include <algorithm>
#include <cmath>

Bitcrusher::Bitcrusher()
{
    for (auto* f : { &slowFollowerL, &slowFollowerR })
        FollowerTimes::set (*f, followerMaxMs, followerMaxMs);
    for (auto* f : { &fastFollowerL, &fastFollowerR })
        FollowerTimes::set (*f, 0.0, followerMaxMs);
}

void Bitcrusher::initialize (double sampleRate, int, int)
{
    for (auto& s : crushSmoother)
        s.init (sampleRate);
    noise.prepare (sampleRate);
    trimVolume.prepare (sampleRate, 2, unitBlockSize);
    makeupVolume.prepare (sampleRate, 2, unitBlockSize);
    for (auto* f : { &slowFollowerL, &fastFollowerL, &slowFollowerR, &fastFollowerR })
        f->init (sampleRate);
}

void Bitcrusher::setDrive (double percent) noexcept
{
    const double x = percent / 100.0;
    setMix (100.0 * std::sqrt (x));
    quantLevels = std::pow (2.0, (bits - std::pow (x, 0.3) * (bits - 1.0)) * 0.5);
    makeupVolume.gain = std::pow (10.0, 10.0 * x * x / 20.0);

    const double t = (followerMaxMs - followerMinMs) * x;
    for (auto* f : { &slowFollowerL, &slowFollowerR })
        FollowerTimes::set (*f, followerMinMs + t, followerMinMs + t);
    for (auto* f : { &fastFollowerL, &fastFollowerR })
        FollowerTimes::setRelease (*f, followerMaxMs - t);
}

void Bitcrusher::setSmoothingMs (double ms) noexcept
{
    for (auto& s : crushSmoother)
        s.setTimeMs (ms);
}

namespace
{
using VazirEru::Utility::DB_PER_NEPER;
constexpr double floorDb = MixableEffectBase::floorDb;

// A gain in dB from its natural logarithm, never below the floor: juce::Decibels::gainToDecibels
// through the natural logarithm.
double flooredDb (double gain, double logGain) noexcept
{
    return gain > 0.0 ? std::max (floorDb, logGain * DB_PER_NEPER) : floorDb;
}
} // namespace

double Bitcrusher::quantised (double a) const noexcept
{
    // Always up to the next step strictly above, so exact multiples move a whole step.
    const double step = 1.0 / quantLevels;
    return a - std::fmod (a, step) + step;
}

double Bitcrusher::crushFromLogs (double a, double logA, double q, double logQ) const noexcept
{
    const double quantisedDb = a >= quantThreshold ? flooredDb (q, logQ) : floorDb;
    return quantisedDb - flooredDb (a, logA);
}

double Bitcrusher::crushDifferenceDb (double a) const noexcept
{
    const double q = quantised (a);
    return crushFromLogs (a, std::log (a), q, std::log (q));
}

void Bitcrusher::processSample (double& left, double& right) noexcept
{
    double noiseL = 0.0, noiseR = 0.0;
    noise.next ((std::abs (left) + std::abs (right)) * 0.5, noiseL, noiseR);

    // The logarithms of both magnitudes serve the transient levels and the crush; those of the
    // quantised magnitudes (1 where there is none) the crush. Two lanes each.
    using namespace VazirEru::Utility;
    const double aL = std::abs (left), aR = std::abs (right);
    const double qL = aL >= quantThreshold ? quantised (aL) : 1.0;
    const double qR = aR >= quantThreshold ? quantised (aR) : 1.0;
    const __m128d logA = logPair (_mm_set_pd (aR, aL));
    const __m128d logQ = logPair (_mm_set_pd (qR, qL));
    const double logAL = _mm_cvtsd_f64 (logA), logAR = _mm_cvtsd_f64 (_mm_unpackhi_pd (logA, logA));
    const double logQL = _mm_cvtsd_f64 (logQ), logQR = _mm_cvtsd_f64 (_mm_unpackhi_pd (logQ, logQ));

    const double transientL = transientFromLevel (levelAboveFloor (aL, logAL), slowFollowerL, fastFollowerL, 36.0);
    const double transientR = transientFromLevel (levelAboveFloor (aR, logAR), slowFollowerR, fastFollowerR, 36.0);

    // juce::Decibels::decibelsToGain through the exponential.
    const double crushL = crushSmoother[0].step (crushFromLogs (aL, logAL, qL, logQL));
    const double crushR = crushSmoother[1].step (crushFromLogs (aR, logAR, qR, logQR));
    const __m128d gains = expPair (_mm_mul_pd (_mm_set_pd (crushR, crushL), _mm_set1_pd (NEPER_PER_DB)));
    const double gainL = crushL > floorDb ? _mm_cvtsd_f64 (gains) : 0.0;
    const double gainR = crushR > floorDb ? _mm_cvtsd_f64 (_mm_unpackhi_pd (gains, gains)) : 0.0;

    const double makeup = makeupVolume.nextGain();

    // The input itself stays on top of the blend, which lifts the level by about 8 dB before the
    // trims; the drive map's make-up and trim are tuned around that.
    auto blend = [] (double x, double noiseValue, double transient, double gain) {
        return x + noiseValue + ((1.0 - transient) * 0.5 + 0.5) * gain * x + (transient * 0.5 + 0.5) * x;
    };
    left = blend (left, noiseL, transientL, gainL) * makeup;
    right = blend (right, noiseR, transientR, gainR) * makeup;
}

void Bitcrusher::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processSample (left, right); });
    trimVolume.process (channels, numChannels, numSamples);
}
