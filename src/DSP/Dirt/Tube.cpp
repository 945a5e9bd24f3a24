/*
 * Chooses one of two paths for each whole block. While the saturator rests, restSample only
 * updates the bias filter and keeps the loss followers' input. On the first active block after
 * that, wake lets the followers catch up before processPair runs. Both paths apply make-up gain
 * per sample, and filter then runs the DC blocker and low pass over the block.
 */
#include "DSP/Dirt/Tube.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/StereoBiquadLanes.h"

void Tube::initialize (double sampleRate, int, int)
{
    saturator.initialize (sampleRate);
    makeupVolume.prepare (sampleRate, 2, unitBlockSize);
    dcBlocker.initialize (sampleRate);
    lowpass.initialize (sampleRate);
}

void Tube::processBuffer (double** channels, int numChannels, int numSamples)
{
    // The test is made once per block, so a drive change takes effect from the next block onwards.
    if (saturator.isResting())
    {
        resting = true;
        forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
            saturator.restSample (left, 0);
            saturator.restSample (right, 1);

            const double mk = makeupVolume.nextGain();
            left *= mk;
            right *= mk;
        });
        // The filters also run while resting, which keeps their state continuous when the shaper
        // wakes.
        filter (channels, numChannels, numSamples);
        return;
    }

    if (resting)
    {
        // Must run before the first processPair; otherwise the loss followers would start from
        // their state before resting.
        saturator.wake();
        resting = false;
    }

    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        // The drive is smoothed once per pair, and the pre-gain is only recomputed when the
        // smoothed value changes.
        const double d = saturator.driveSmoother.step (saturator.drive);
        const double g = saturator.preGainFor (d);
        saturator.processPair (left, right, d, g);

        const double mk = makeupVolume.nextGain();
        left *= mk;
        right *= mk;
    });
    filter (channels, numChannels, numSamples);
}

void Tube::filter (double** channels, int numChannels, int numSamples) noexcept
{
    // Both channels side by side, step for step as the filters' own pair steps.
    using Lanes = VazirEru::FilterIIR::StereoBiquadLanesOf<true>;
    Lanes dc (dcBlocker.getCoefficients(), dcBlocker.stateOf (0), dcBlocker.stateOf (1));
    Lanes low (lowpass.getCoefficients(), lowpass.stateOf (0), lowpass.stateOf (1));
    double* l = channels[0];
    // With one channel r aliases l. Both lanes then filter the same input, and the right lane's
    // result is what remains.
    double* r = channels[numChannels > 1 ? 1 : 0];
    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) double pair[2];
        // _mm_set_pd puts l in lane 0, so pair[0] is the left result. The DC blocker runs before
        // the low pass.
        _mm_store_pd (pair, low.step (dc.step (_mm_set_pd (r[i], l[i]))));
        l[i] = pair[0];
        r[i] = pair[1];
    }
}
