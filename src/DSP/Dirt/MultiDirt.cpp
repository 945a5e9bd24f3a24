/*
 * Holds the four Dirt units and runs them in series on the same buffers. It also translates the
 * Intensity, Smooth and Dynamics percentages into each unit's own parameters. setMode powers the
 * unit whose enum value matches, so a value outside 0..3 powers none.
 */
#include "DSP/Dirt/MultiDirt.h"

#include "DSP/Common/SaturationStage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double makeupStart = 0.7;
constexpr double tubeMakeupDb = 5.0;
constexpr double tapeMakeupDb = 4.0;
constexpr double rectifyMakeupDb = 2.5;
constexpr double tubeCutoffTopHz = 20000.0;
constexpr double tubeCutoffBottomHz = 13000.0;
constexpr double tapeHighpassBottomHz = 20.0;
constexpr double tapeShelfDepthDb = -5.0;
} // namespace

void MultiDirt::initialize (double sampleRate, int, int)
{
    // Each unit is prepared for two channels and the fixed unit block size, whatever numChannels
    // and blockSize are.
    for (MixableEffectBase* unit : std::initializer_list<MixableEffectBase*> { &fuzz, &tube, &tape, &rectify })
        unit->prepare (sampleRate, 2, unitBlockSize);
}

void MultiDirt::processBuffer (double** channels, int numChannels, int numSamples)
{
    // The order is fixed as Tube, Tape, Rectify, Fuzz. During a crossfade, the signal passes the
    // outgoing and incoming units in this order.
    tube.process (channels, numChannels, numSamples);
    tape.process (channels, numChannels, numSamples);
    rectify.process (channels, numChannels, numSamples);
    fuzz.process (channels, numChannels, numSamples);
}

void MultiDirt::setMode (int newMode)
{
    mode = newMode;
    tape.setIsPowered (newMode == tapeMode);
    tube.setIsPowered (newMode == tubeMode);
    fuzz.setIsPowered (newMode == fuzzMode);
    rectify.setIsPowered (newMode == rectifyMode);
}

double MultiDirt::makeupGain (double intensity, double maxDb) noexcept
{
    // Below 70 % the gain is 0 dB. For example, intensity 0.85 with maxDb 5 gives 5 * 0.15 / 0.3 =
    // 2.5 dB, about 1.33. Intensities above 1 are clamped, so they give maxDb.
    const double db = intensity >= makeupStart
                          ? maxDb * (std::min (intensity, 1.0) - makeupStart) / (1.0 - makeupStart)
                          : 0.0;
    return std::pow (10.0, db / 20.0);
}

void MultiDirt::setIntensity (double percent)
{
    const double x = percent / 100.0;

    tube.saturator.drive = x;
    tube.saturator.mix = std::pow (x, 0.3);
    tube.makeupVolume.gain = makeupGain (x, tubeMakeupDb);
    // The cutoff slides linearly from 20 kHz to 13 kHz; x = 0.5 gives 16.5 kHz.
    tube.lowpass.setFreq (tubeCutoffTopHz - (tubeCutoffTopHz - tubeCutoffBottomHz) * x);

    tape.saturator.drivePercent = percent;
    tape.saturator.stageMix = std::pow (x, 0.5);
    // The cutoff doubles for every quarter of intensity: 20 Hz at 0, 80 Hz at 0.5 and 320 Hz at 1.
    tape.highpass.setFreq (std::pow (2.0, 4.0 * x) * tapeHighpassBottomHz);
    tape.shelf.setGainDb (tapeShelfDepthDb * x);
    tape.makeupVolume.gain = makeupGain (x, tapeMakeupDb);

    // The stage drive never falls below 20 %. At intensity 0, however, setMix (0) leaves the unit
    // dry.
    const double rectifyDrive = 20.0 + 80.0 * x;
    rectify.intensity = x;
    rectify.saturator.drivePercent = rectifyDrive;
    rectify.saturator.stageMix = std::pow (rectifyDrive / 100.0, 0.5);
    rectify.setMix (100.0 * std::pow (x, 0.3));
    // Rises linearly in dB over the whole range, from 0 to 2.5 dB, with no 70 % threshold.
    rectify.makeupVolume.gain = std::pow (10.0, rectifyMakeupDb * x / 20.0);

    fuzz.drive = x;
    // Fuzz reuses Tape's make-up gain, which has a 4 dB maximum, and so must be set after it.
    fuzz.outputVolume.gain = tape.makeupVolume.gain;
}

void MultiDirt::setSmoothing (double percent)
{
    const double s = percent / 100.0;
    // Tube's share comes from the percent rounded to single precision, while the other units use s
    // in double precision.
    tube.saturator.setReleaseShare (static_cast<float> (percent) / 100.0);
    SaturationStage::setSmoothing (tape.saturator, s);
    SaturationStage::setSmoothing (rectify.saturator, s);
    // Interpolates between the minimum and maximum fields; with the defaults, s = 0.5 gives 1.5
    // ms.
    for (auto* f : { &rectify.foldFollowerL, &rectify.foldFollowerR })
        FollowerTimes::setRelease (*f, rectify.foldReleaseMinMs + (rectify.foldReleaseMaxMs - rectify.foldReleaseMinMs) * s);
    fuzz.setReleaseShare (s);
}

void MultiDirt::setDynamics (double percent)
{
    const double s = percent / 100.0;
    tube.saturator.setAttackShare (static_cast<float> (percent) / 100.0);
    SaturationStage::setDynamics (tape.saturator, s);
    SaturationStage::setDynamics (rectify.saturator, s);
    for (auto* f : { &rectify.foldFollowerL, &rectify.foldFollowerR })
        FollowerTimes::setAttack (*f, rectify.foldAttackMinMs + (rectify.foldAttackMaxMs - rectify.foldAttackMinMs) * s);
    fuzz.setAttackShare (s);
}
