#include "DSP/Common/DynamicSmoother.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/StereoBiquadLanes.h"

#include <algorithm>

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
    if (detector.getOrder() != 3)
    {
        forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) {
            double dL = l, dR = r;
            detector.process (dL, dR);
            shapePair (l, r, dL, dR);
        });
        return;
    }

    // The detector's eight sections run over a chunk with both channels side by side, then the
    // envelope and the shelf follow it pair by pair.
    using Lanes = VazirEru::FilterIIR::StereoBiquadLanesOf<true>;
    auto section = [this] (int k) -> Lanes { return { detector.section (0, k).k, detector.section (0, k).s, detector.section (1, k).s }; };
    Lanes s0 = section (0), s1 = section (1), s2 = section (2), s3 = section (3);
    Lanes s4 = section (4), s5 = section (5), s6 = section (6), s7 = section (7);

    double* left = channels[0];
    double* right = channels[numChannels > 1 ? 1 : 0];
    for (int start = 0; start < numSamples; start += detectedPairs)
    {
        const int n = std::min (detectedPairs, numSamples - start);
        for (int j = 0; j < n; ++j)
        {
            const __m128d x = _mm_set_pd (right[start + j], left[start + j]);
            _mm_store_pd (detected + 2 * j, s7.step (s6.step (s5.step (s4.step (s3.step (s2.step (s1.step (s0.step (x)))))))));
        }
        shapeChunk (left, right, start, n);
    }
}

void DynamicSmoother::shapeChunk (double* left, double* right, int start, int n) noexcept
{
    // A one-channel block: both sides are the one channel, and it keeps the right result.
    for (int j = 0; j < n; ++j)
    {
        double l = left[start + j], r = right[start + j];
        shapePair (l, r, detected[2 * j], detected[2 * j + 1]);
        left[start + j] = l;
        right[start + j] = r;
    }
}

void DynamicSmoother::shapePair (double& left, double& right, double dL, double dR) noexcept
{
    // The square root lifts quiet harshness so the shelf reacts before it is loud.
    const double level = (std::abs (dL) + std::abs (dR)) * 0.5;
    double envelope = level > 1.0 ? 1.0 : std::sqrt (level);
    follower.process (envelope);

    shelf.followGainDb (depthDb * envelope);
    shelf.process (left, right);
}
