/*
 * Runs one Format mode unit: bit crusher, one sample-and-hold per channel, comb filter and
 * transient flattener in series, with only the selected mode's unit powered. setMode starts a
 * switch that stepModeSwitch finishes after each buffer: it keeps every unit unpowered until all
 * watched units report settled off, then powers the unit matching mode. The percent setters reach
 * every unit, powered or not.
 */
#include "DSP/Format/MultiFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
// Hold rates of the "Resample" mode: 44.1 kHz at intensity 0 down to 44100 / 96 Hz at full.
constexpr double resampleTopHz = 44100.0;
// At full intensity the hold rate is 44100 / 96, about 459 Hz.
constexpr double resampleRange = 96.0;
// Output trim of the crusher against its make-up: -21 dB at full drive.
constexpr double crusherTrimFullDb = -21.0;
} // namespace

void MultiFormat::initialize (double sampleRate, int numChannels, int blockSize)
{
    // The inner units are prepared for two channels and unitBlockSize; the flattener gets the
    // host's channel count and block size.
    bitcrusher.prepare (sampleRate, 2, unitBlockSize);
    for (auto& unit : sampleAndHold)
        unit.prepare (sampleRate, 2, unitBlockSize);
    mpegComb.prepare (sampleRate, 2, unitBlockSize);
    transientFlattener.prepare (sampleRate, numChannels, blockSize);
}

void MultiFormat::processBuffer (double** channels, int numChannels, int numSamples)
{
    jassert (numChannels <= 2);
    bitcrusher.process (channels, numChannels, numSamples);
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        // Each sample-and-hold handles a single channel, so it gets a one-channel view of its own
        // channel.
        double* channel[1] = { channels[c] };
        sampleAndHold[c].process (channel, 1, numSamples);
    }
    mpegComb.process (channels, numChannels, numSamples);
    transientFlattener.process (channels, numChannels, numSamples);
    stepModeSwitch();
}

void MultiFormat::setMode (int newMode) noexcept
{
    mode = newMode;
    modeSettled = 0;
}

void MultiFormat::stepModeSwitch() noexcept
{
    // Once settled, nothing is touched until setMode starts another switch.
    if (modeSettled != 0)
        return;

    bitcrusher.setIsPowered (false);
    for (auto& unit : sampleAndHold)
        unit.setIsPowered (false);
    mpegComb.setIsPowered (false);
    transientFlattener.setIsPowered (false);

    // The second sample-and-hold always switches with the first, so it is not watched.
    const bool allOff = bitcrusher.isSettledOff() && sampleAndHold[0].isSettledOff()
                        && mpegComb.isSettledOff() && transientFlattener.isSettledOff();
    if (! allOff)
        return;

    // A mode outside 0 to 3 leaves every unit unpowered.
    modeSettled = 1;
    bitcrusher.setIsPowered (mode == degrade);
    for (auto& unit : sampleAndHold)
        unit.setIsPowered (mode == resample);
    transientFlattener.setIsPowered (mode == flatten);
    mpegComb.setIsPowered (mode == washed);
}

void MultiFormat::setIntensity (double percent) noexcept
{
    const double x = percent / 100.0;
    bitcrusher.setDrive (percent);
    // The trim grows with the square of intensity: 50 % gives -5.25 dB, full gives -21 dB.
    bitcrusher.trimVolume.gain = std::pow (10.0, crusherTrimFullDb * x * x / 20.0);
    for (auto& unit : sampleAndHold)
        unit.setRateHz (resampleTopHz / std::pow (resampleRange, x));
    mpegComb.setIntensity (percent);
    transientFlattener.setIntensity (percent);
}

void MultiFormat::setNoise (double percent) noexcept
{
    const double n = percent / 100.0;
    bitcrusher.noise.amount = std::sqrt (n);
    // Noise 0 gives an attack of smoothMaxMs (3.5 ms); full noise gives noiseAttackFullMs (1 ms).
    bitcrusher.noise.setAttackMs (bitcrusher.smoothMaxMs + (bitcrusher.noiseAttackFullMs - bitcrusher.smoothMaxMs) * n);
    mpegComb.setNoise (percent);
    transientFlattener.setNoise (percent);
    for (auto& unit : sampleAndHold)
    {
        unit.noiseMix = n;
        unit.noise.amount = std::sqrt (n);
    }
}

void MultiFormat::setSmoothing (double percent) noexcept
{
    const double s = percent / 100.0;
    bitcrusher.setSmoothingMs (bitcrusher.smoothMaxMs * s);
    for (auto& unit : sampleAndHold)
        unit.glide = s;
    // Delay smoothing spans delaySmoothMinMs to delaySmoothMaxMs, 0 to 1000 ms as set.
    mpegComb.setDelaySmoothingMs ((mpegComb.delaySmoothMaxMs - mpegComb.delaySmoothMinMs) * s + mpegComb.delaySmoothMinMs);
    transientFlattener.crusher.setSmoothingMs (transientFlattener.crusher.smoothMaxMs * s);
    for (auto& unit : transientFlattener.sampleAndHold)
        unit.glide = s;
}
