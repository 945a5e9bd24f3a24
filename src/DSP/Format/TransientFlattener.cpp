#include "DSP/Format/TransientFlattener.h"

#include "DSP/Common/DynamicsProcessing.h"
#include "DSP/Common/StereoPairs.h"

#include <cmath>

namespace
{
// Gate threshold over intensity: -12 dB down to -20 dB.
constexpr double gateThresholdZeroDb = -12.0;
constexpr double gateThresholdRangeDb = -8.0;
// Hold rate of the crushed part: 38 kHz down to 760 Hz.
constexpr double holdTopHz = 38000.0;
constexpr double holdRange = 50.0;
// Gate times over the noise control.
constexpr double gateReleaseMinMs = 15.0;
constexpr double gateReleaseRangeMs = 1990.0;
constexpr double gateHoldMinMs = 15.0;
constexpr double gateHoldRangeMs = 290.0;
} // namespace

void TransientFlattener::initialize (double sampleRate, int numChannels, int blockSize)
{
    trimVolume.prepare (sampleRate, 2, unitBlockSize);
    gate.init (sampleRate);
    compressor.init (sampleRate);
    for (auto& unit : sampleAndHold)
        unit.prepare (sampleRate, numChannels, blockSize);
    crusher.prepare (sampleRate, numChannels, blockSize);
}

void TransientFlattener::setIntensity (double percent) noexcept
{
    const double x = percent / 100.0;
    intensity = x;
    setMix (100.0 * std::pow (x, 0.1));
    gate.thresholdDb = gateThresholdZeroDb + gateThresholdRangeDb * x;
    crusher.setDrive (percent);
    for (auto& unit : sampleAndHold)
        unit.setRateHz (holdTopHz / std::pow (holdRange, x));
    trimVolume.gain = std::pow (10.0, (trimZeroDb + (trimFullDb - trimZeroDb) * x) / 20.0);
}

void TransientFlattener::setNoise (double percent) noexcept
{
    const double n = percent / 100.0;
    auto& follower = gate.follower;
    // Only the coefficient and hold length change: a hold in progress carries on.
    follower.releaseMs = gateReleaseRangeMs * percent / 100.0 + gateReleaseMinMs;
    follower.releaseCoef = VazirEru::Smoothing::timeLawCoefficient (follower.releaseMs, follower.sampleRate, follower.k);
    follower.holdMs = std::pow (n, 4.0) * gateHoldRangeMs + gateHoldMinMs;
    follower.holdSamples = static_cast<int> (follower.holdMs * 0.001 * follower.sampleRate);
}

void TransientFlattener::processPair (double& left, double& right) noexcept
{
    double gatedL = 0.0, gatedR = 0.0;
    DynamicsProcessing::gate (gate, left, right, gatedL, gatedR);

    crusher.processSample (gatedL, gatedR);

    const double trim = trimVolume.nextGain();
    double crushedL = gatedL * trim;
    double crushedR = gatedR * trim;

    const double gainDb = DynamicsProcessing::compress (compressor, crushedL, crushedR);

    sampleAndHold[0].processSample (crushedL);
    sampleAndHold[1].processSample (crushedR);

    // Single precision on purpose: the rounding of the ducking gain is part of the sound. Without
    // reduction it is 10^0, 1.
    const float duck = gainDb == 0.0 ? 1.0f : std::pow (10.0f, static_cast<float> (gainDb * 0.05));
    left = left * duck + crushedL;
    right = right * duck + crushedR;
}

void TransientFlattener::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processPair (left, right); });
}
