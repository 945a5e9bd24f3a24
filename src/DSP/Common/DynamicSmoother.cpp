#include "DSP/Common/DynamicSmoother.h"

#include "DSP/Common/StereoPairs.h"

#include <cmath>

DynamicSmoother::DynamicSmoother()
{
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
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        double dL = left;
        double dR = right;
        detector.process (dL, dR);

        // The square root lifts quiet harshness so the shelf reacts before it is loud.
        const double level = (std::abs (dL) + std::abs (dR)) * 0.5;
        double envelope = level > 1.0 ? 1.0 : std::sqrt (level);
        follower.process (envelope);

        shelf.setGainDb (depthDb * envelope);
        shelf.process (left, right);
    });
}
