#include "DSP/Reverb/HallVerb.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <cmath>

namespace Pelbo
{
namespace
{
using VazirEru::ReverbAlgo::tailToFloat;
} // namespace

template <int C, int S, int P>
HallVerb<C, S, P>::HallVerb()
{
    for (auto& f : damping)
        f = FirstOrderFilter (FirstOrderFilter::Form::lowPass, 1000.0);
    for (auto& f : lowCut)
        f = FirstOrderFilter (FirstOrderFilter::Form::highPass, 20.0);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::initialize (double sampleRate, int, int)
{
    // The lines and stages are read and written per sample, never run as a block: one sample of
    // block buffer is all their base needs.
    lines.prepare (sampleRate, 2, 1);
    allPasses.prepare (sampleRate, 2, 1);
    for (auto& f : damping)
        f.prepare (sampleRate);
    for (auto& f : lowCut)
        f.prepare (sampleRate);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::setDampHi (double hz) noexcept
{
    for (auto& f : damping)
        f.setFreq (hz);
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
    for (int j = 0; j < numLines; ++j)
        lines.setDelayMs (j, lineBaseMs[static_cast<size_t> (j)] * scale);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::processPair (double& left, double& right) noexcept
{
    if (needsUpdate)
        update();

    allPasses.runOscillators();
    allPasses.placeReadPositions();

    const float inputL = static_cast<float> (left);
    const float inputR = static_cast<float> (right);
    const double g = loopGain;
    float out[static_cast<size_t> (numLines)];

    // Section u takes the input plus the previous section's outputs sA (into its left chain) and
    // sB (into its right chain).
    auto runSection = [&] (int u, double sA, double sB) {
        float a = tailToFloat (inputL + g * sA);
        float b = tailToFloat (inputR + g * sB);
        a = allPasses.process (4 * u, a);
        b = allPasses.process (4 * u + 1, b);
        a = allPasses.process (4 * u + 2, a);
        b = allPasses.process (4 * u + 3, b);

        const int lineL = 2 * u, lineR = 2 * u + 1;
        const float eL = lines.read (lineL, a);
        lines.write (lineL, a);
        const float eR = lines.read (lineR, b);
        lines.write (lineR, b);

        const auto l = static_cast<size_t> (lineL), r = static_cast<size_t> (lineR);
        out[l] = tailToFloat (damping[l].process (lowCut[l].process (eL)));
        out[r] = tailToFloat (damping[r].process (lowCut[r].process (eR)));
    };

    runSection (0, feedback[1], feedback[0]);
    runSection (1, out[0], out[1]);
    runSection (2, out[3], out[2]);
    runSection (3, out[4], out[5]);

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
