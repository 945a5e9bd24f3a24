/*
 * Works sample by sample in a fixed order: saturation with a smoothed drive, a smoothed make-up
 * gain, DC removal, then a low-pass.
 */
#include "DSP/Tube.h"

void Tube::initialize (double sampleRate, int, int)
{
    saturator.initialize (sampleRate);
    // Only the smoother of the make-up stage runs, so it needs no block buffers.
    makeupVolume.levelDb.reset (sampleRate, rampSeconds);
    makeupVolume.initialize (sampleRate, 2, 4096);
    dcBlocker.initialize (sampleRate);
    lowpass.initialize (sampleRate);
}

void Tube::processBuffer (double** channels, int numChannels, int numSamples)
{
    double* l = channels[0];
    // With one channel, r aliases l, so the right-state result written last is what remains.
    double* r = channels[numChannels > 1 ? 1 : 0];

    for (int i = 0; i < numSamples; ++i)
    {
        // Drive and pre-gain are worked out once per sample and shared by both channels, so left
        // and right are driven identically.
        const double d = saturator.driveSmoother.step (saturator.drive);
        const double g = Saturator::preGain (d);

        double left = l[i], right = r[i];
        saturator.processSample (left, 0, d, g);
        saturator.processSample (right, 1, d, g);

        const double mk = makeupVolume.nextGain();
        left *= mk;
        right *= mk;

        dcBlocker.process (left, right);
        lowpass.process (left, right);
        l[i] = left;
        r[i] = right;
    }
}
