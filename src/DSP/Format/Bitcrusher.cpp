#include "DSP/Format/Bitcrusher.h"

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/Common/TransientAmount.h"
#include "DSP/dsp_core/Utility.h"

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

double Bitcrusher::crushDifferenceDb (double a) const noexcept
{
    using VazirEru::Utility::DB_PER_NEPER;
    // A gain in dB, never below the floor: juce::Decibels::gainToDecibels through the natural
    // logarithm.
    auto flooredDb = [] (double gain) { return gain > 0.0 ? std::max (floorDb, std::log (gain) * DB_PER_NEPER) : floorDb; };

    if (! (a >= quantThreshold))
        return floorDb - flooredDb (a);

    // Always up to the next step strictly above, so exact multiples move a whole step.
    const double step = 1.0 / quantLevels;
    const double q = a - std::fmod (a, step) + step;
    // Above the floor (10^(-100 / 20)) neither level is floored: their difference is the level of
    // their ratio, one logarithm instead of two.
    constexpr double floorGain = 1.0e-5;
    return a > floorGain ? std::log (q / a) * DB_PER_NEPER : flooredDb (q) - flooredDb (a);
}

void Bitcrusher::processSample (double& left, double& right) noexcept
{
    double noiseL = 0.0, noiseR = 0.0;
    noise.next ((std::abs (left) + std::abs (right)) * 0.5, noiseL, noiseR);

    const double transientL = transientAmount (left, slowFollowerL, fastFollowerL, 36.0);
    const double transientR = transientAmount (right, slowFollowerR, fastFollowerR, 36.0);

    // juce::Decibels::decibelsToGain through the exponential.
    auto gainOf = [] (double db) {
        return db > MixableEffectBase::floorDb ? std::exp (db * VazirEru::Utility::NEPER_PER_DB) : 0.0;
    };
    const double gainL = gainOf (crushSmoother[0].step (crushDifferenceDb (std::abs (left))));
    const double gainR = gainOf (crushSmoother[1].step (crushDifferenceDb (std::abs (right))));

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
