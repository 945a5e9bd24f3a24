#include "DSP/Reverb/HallVerb.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <cmath>

namespace Pelbo
{
namespace
{
using VazirEru::ReverbAlgo::tailToFloat;
} // namespace

template <int C, int S, int P>
HallVerb<C, S, P>::HallVerb() = default;

template <int C, int S, int P>
void HallVerb<C, S, P>::initialize (double sampleRate, int, int)
{
    // The lines and stages are read and written per sample, never run as a block: one sample of
    // block buffer is all their base needs.
    lines.prepare (sampleRate, 2, 1);
    allPasses.prepare (sampleRate, 2, 1);
    damping.prepare (sampleRate);
    lowCut.prepare (sampleRate);
    // The last section's output is part of the tail as much as the lines are: kept, it would
    // play on after a device restart, or keep a broken value circulating.
    feedback.fill (0.0);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::setDampHi (double hz) noexcept
{
    damping.setFreq (hz);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::setDetuneDepth (double ms) noexcept
{
    for (size_t k = 0; k < numStages; ++k)
    {
        jassert (allPasses.delayMs[k] + ms < maxDelayMs);
        allPasses.detuneDepthMs[k] = static_cast<float> (ms);
        allPasses.detuneSwingMs[k] = static_cast<float> (ms / 2.0);
    }
}

template <int C, int S, int P>
void HallVerb<C, S, P>::setDetuneSpeed (double hz) noexcept
{
    allPasses.lfo.rateHz.fill (static_cast<float> (hz));
    allPasses.lfo.calcPhaseInc();
}

template <int C, int S, int P>
void HallVerb<C, S, P>::update() noexcept
{
    const double s = VazirEru::ReverbAlgo::sizeScale (size);
    scale = static_cast<float> (s);
    // The gain applies on every pass from one section to the next, not once per trip round the
    // ring, so the tail falls faster than the nominal decay length.
    loopGain = VazirEru::ReverbAlgo::decayGain (loopMsAtScaleOne * s, time / 100.0 * fullDecayMs);
    needsUpdate = false;

    for (size_t k = 0; k < numStages; ++k)
    {
        allPasses.delayMs[k] = allPassBaseMs[k] * scale;
        jassert (allPasses.delayMs[k] < maxDelayMs);
    }
    // A line shorter than one sample would have to pass this sample's own input, which the ring
    // computes only after reading its lines: lines stay at least two samples long. No size of
    // this system comes near (9.94 ms at size 0).
    const float shortest = 2.0f / lines.samplesPerMs;
    for (int j = 0; j < numLines; ++j)
        lines.setDelayMs (j, std::max (lineBaseMs[static_cast<size_t> (j)] * scale, shortest));
}

template <int C, int S, int P>
void HallVerb<C, S, P>::processPair (double& left, double& right) noexcept
{
    if (needsUpdate)
        update();

    allPasses.runOscillators();
    allPasses.placeReadPositions();

    // Every line is at least two samples long (see update), so none reads what this sample writes:
    // all eight are read and filtered first, which frees the four sections from waiting on each
    // other. Line 2u is section u's left output, line 2u + 1 its right.
    std::array<double, static_cast<size_t> (numLines)> delayed, cut, damped;
    for (int j = 0; j < numLines; ++j)
        delayed[static_cast<size_t> (j)] = lines.read (j, 0.0f);
    lowCut.process (delayed, cut);
    damping.process (cut, damped);
    float out[static_cast<size_t> (numLines)];
    for (size_t j = 0; j < numLines; ++j)
        out[j] = tailToFloat (damped[j]);

    // Section inputs, one lane per chain (section u's left chain, then its right): the input plus
    // the loop gain times what the previous section passes on. The last section's outputs come
    // back to the first one crossed, a sample later.
    const double g = loopGain;
    const float inputL = static_cast<float> (left);
    const float inputR = static_cast<float> (right);
    const double passed[static_cast<size_t> (numLines)] = { feedback[1], feedback[0], out[0], out[1],
                                                            out[3],      out[2],      out[4], out[5] };
    float chain[static_cast<size_t> (numLines)];
    for (size_t lane = 0; lane < numLines; ++lane)
        chain[lane] = tailToFloat ((lane % 2 == 0 ? inputL : inputR) + g * passed[lane]);

    // Each chain runs through its two stages: section u's left chain through stages 4u and 4u + 2,
    // its right chain through 4u + 1 and 4u + 3.
    for (int lane = 0; lane < numLines; ++lane)
        chain[lane] = allPasses.process (4 * (lane / 2) + lane % 2, chain[lane]);
    for (int lane = 0; lane < numLines; ++lane)
        chain[lane] = allPasses.process (4 * (lane / 2) + lane % 2 + 2, chain[lane]);

    for (int j = 0; j < numLines; ++j)
        lines.write (j, chain[j]);
    lines.advance();

    feedback[0] = out[6];
    feedback[1] = out[7];

    left = 0.5 * (static_cast<double> (out[0]) + out[2] + out[4] + out[6]);
    right = 0.5 * (static_cast<double> (out[1]) + out[3] + out[5] + out[7]);

    allPasses.advance();
}

template <int C, int S, int P>
void HallVerb<C, S, P>::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processPair (left, right); });
}

template class HallVerb<2, 4, 2>;
} // namespace Pelbo
