#include "DSP/Reverb/BPBReverb.h"

#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>

BPBReverb::BPBReverb()
{
    for (auto& comb : combs)
    {
        comb.lowCut.setFreq (100.0);
        comb.highCut.setFreq (7500.0);
    }
    for (size_t i = 0; i < numCombs; ++i)
    {
        detunes[i].depthMs = combSettings[i].detuneDepthMs;
        detunes[i].rateHz = combSettings[i].detuneRateHz;
    }
    for (size_t i = 0; i < numDiffusers; ++i)
    {
        auto& d = diffusers[i];
        d.coef = 0.2;
        d.damping.setFreq (5000.0);
        d.detune.depthMs = 5.0;
        d.detune.rateHz = 0.25;
        d.setDelayMs (diffuserDelayMs[i]);
    }
}

void BPBReverb::initialize (double sampleRate, int, int)
{
    highPass.initialize (sampleRate);
    lowPass.initialize (sampleRate);
    for (size_t i = 0; i < 3; ++i)
    {
        combs[i].init (sampleRate);
        detunes[i].prepare (sampleRate);
        combs[i + 3].init (sampleRate);
        detunes[i + 3].prepare (sampleRate);
    }
    for (auto* chain : { &dispersionL, &dispersionR })
        for (auto& stage : *chain)
            stage.prepare (sampleRate);
    for (auto& d : diffusers)
        d.init (sampleRate);
    scaleSmoother.init (sampleRate);
}

void BPBReverb::update() noexcept
{
    const double sc = scaleSmoother.step (roomScale);
    // A size change glides: the comb delays follow the smoother until it has settled.
    if (sc == roomScale)
        needsUpdate = false;
    static constexpr auto delaysMs = [] {
        std::array<double, numCombs> d {};
        for (size_t i = 0; i < numCombs; ++i)
            d[i] = combSettings[i].delayMs;
        return d;
    }();
    std::array<double, numCombs> feedback;
    VazirEru::ReverbAlgo::decayGainsFor (delaysMs.data(), sc, VazirEru::ReverbAlgo::decayFactor (decayMs),
                                         feedback.data(), (int) numCombs);
    for (size_t i = 0; i < numCombs; ++i)
    {
        combs[i].setDelayMs (delaysMs[i] * sc);
        combs[i].feedback = feedback[i];
    }
}

void BPBReverb::processPair (double& left, double& right) noexcept
{
    if (needsUpdate)
        update();

    diffusers[0].process (left);
    diffusers[1].process (left);
    diffusers[2].process (right);
    diffusers[3].process (right);

    double combOut[numCombs];
    for (const int c : { 0, 3, 1, 4, 2, 5 })
    {
        const auto i = static_cast<size_t> (c);
        double x = i < 3 ? left : right;
        combs[i].process (x);
        detunes[i].process (x);
        combOut[i] = x;
    }
    left = (combOut[0] + combOut[1] + combOut[2]) / 3.0 * combScale;
    right = (combOut[3] + combOut[4] + combOut[5]) / 3.0 * combScale;
}

void BPBReverb::processBuffer (double** channels, int numChannels, int numSamples)
{
    double* l = channels[0];
    double* r = channels[numChannels > 1 ? 1 : 0];
    double* pairs = chunk.data();

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);

        // The dispersion takes nothing below the tail floor (see StretchedAllPass::processPair).
        using VazirEru::ReverbAlgo::flushTail;
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = flushTail (lowPass.processSample (0, highPass.processSample (0, l[start + i])));
            pairs[2 * i + 1] = flushTail (lowPass.processSample (1, highPass.processSample (1, r[start + i])));
        }
        for (size_t s = 0; s < dispersionStages; ++s)
            StretchedAllPass::processPair (dispersionL[s], dispersionR[s], pairs, n);

        for (int i = 0; i < n; ++i)
        {
            double left = pairs[2 * i], right = pairs[2 * i + 1];
            processPair (left, right);
            l[start + i] = left;
            r[start + i] = right;
        }
    }
}
