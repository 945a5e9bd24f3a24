/*
 * Shelves the signal by an amount that follows its own level. Each sample pair goes through the
 * detector as copies; their averaged magnitude, square-rooted and capped at 1, passes the follower
 * and scales depthDb into the shelf gain, and the shelf then filters the untouched input.
 */
#include "DSP/DynamicSmoother.h"

#include <cmath>

DynamicSmoother::DynamicSmoother()
{
    // Starts the follower at the rate it already stores, until initialize supplies the real one.
    follower.init (follower.sampleRate);
}

void DynamicSmoother::initialize (double sampleRate, int, int)
{
    detector.initialize (sampleRate);
    shelf.initialize (sampleRate);
    follower.init (sampleRate);
}

void DynamicSmoother::processBuffer (double** channels, int numChannels, int numSamples)
{
    using VazirEru::FilterIIR::flushDenormal;
    double* left = channels[0];
    const bool stereo = numChannels > 1;
    // A mono buffer reads its one channel as both sides and writes back only left.
    double* right = stereo ? channels[1] : channels[0];

    for (int i = 0; i < numSamples; ++i)
    {
        double dL = left[i];
        double dR = right[i];
        detector.process (dL, dR);

        // The square root lifts quiet harshness so the shelf reacts before it is loud.
        const double level = (std::abs (dL) + std::abs (dR)) * 0.5;
        // A level of 0.25 gives an envelope of 0.5; from 1 up the envelope stays at 1.
        double envelope = level > 1.0 ? 1.0 : std::sqrt (level);
        follower.process (envelope);

        shelf.setGainDb (depthDb * envelope);

        double outL = left[i];
        double outR = right[i];
        shelf.process (outL, outR);
        left[i] = outL;
        if (stereo)
            right[i] = outR;
    }
}
