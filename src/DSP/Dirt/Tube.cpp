#include "DSP/Dirt/Tube.h"

#include "DSP/Common/StereoPairs.h"

void Tube::initialize (double sampleRate, int, int)
{
    saturator.initialize (sampleRate);
    makeupVolume.prepare (sampleRate, 2, unitBlockSize);
    dcBlocker.initialize (sampleRate);
    lowpass.initialize (sampleRate);
}

void Tube::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (saturator.isResting())
    {
        resting = true;
        forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
            saturator.restSample (left, 0);
            saturator.restSample (right, 1);

            const double mk = makeupVolume.nextGain();
            left *= mk;
            right *= mk;

            dcBlocker.process (left, right);
            lowpass.process (left, right);
        });
        return;
    }

    if (resting)
    {
        saturator.wake();
        resting = false;
    }

    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        const double d = saturator.driveSmoother.step (saturator.drive);
        const double g = saturator.preGainFor (d);
        saturator.processSample (left, 0, d, g);
        saturator.processSample (right, 1, d, g);

        const double mk = makeupVolume.nextGain();
        left *= mk;
        right *= mk;

        dcBlocker.process (left, right);
        lowpass.process (left, right);
    });
}
