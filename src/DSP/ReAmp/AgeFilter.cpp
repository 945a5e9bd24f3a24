/*
 * Implements the age stage and its dropout gain. For each stereo sample, the age filter draws two
 * random values and uses them for crackle and to start dropouts. It then steps one shared dropout
 * gain and runs the low-pass and the high-pass. The dropout keeps its own smoother, which the age
 * filter steps once per sample.
 */
#include "DSP/ReAmp/AgeFilter.h"

#include "DSP/Common/StereoPairs.h"

DropoutFilter::DropoutFilter()
{
    // Not yet stepped: the first step must not count as settled.
    gainSmoother.previous = 1.0;
}

void DropoutFilter::initialize (double sampleRate, int, int)
{
    // Only the smoother depends on the rate; the channel count and block size go unused.
    gainSmoother.init (sampleRate);
}

void DropoutFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        // One step per stereo pair, so both channels dip together.
        const double gain = step();
        left *= gain;
        right *= gain;
    });
}

AgeFilter::AgeFilter() = default;

void AgeFilter::initialize (double sampleRate, int, int)
{
    highPass.initialize (sampleRate);
    lowPass.initialize (sampleRate);
    random.setSeed (juce::Time::currentTimeMillis());
    // Prepared at this rate for its smoother, although processBuffer below steps it per sample
    // rather than running it as a block.
    dropout.prepare (sampleRate, 2, unitBlockSize);
}

void AgeFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        const double r1 = random.nextDouble();
        const double r2 = random.nextDouble();

        // A draw of 0.8 above a threshold of 0.5 scales the left sample to 0.8 of itself.
        if (r1 > crackleThreshold)
            left *= r1;
        if (r2 > crackleThreshold)
            right *= r2;

        // start ignores draws made while a dropout is under way.
        if (r1 < dropoutChance)
            dropout.start();
        // Stepped on every sample, also with no dropout, so the gain keeps settling at unity.
        const double gain = dropout.step();
        left *= gain;
        right *= gain;

        lowPass.process (left, right);
        highPass.process (left, right);
    });
}
