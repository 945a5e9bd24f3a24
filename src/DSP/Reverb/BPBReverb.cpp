#include "DSP/Reverb/BPBReverb.h"

#include "DSP/dsp_core/ReverbLanes.h"
#include "DSP/dsp_core/ReverbMath.h"
#include "DSP/dsp_core/StereoBiquadLanes.h"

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

namespace
{
using namespace VazirEru::ReverbAlgo;

__m128d pairOf (double first, double second) noexcept
{
    return _mm_set_pd (second, first);
}

// A left diffuser and its right twin: y = D - coef * x leaves, x + coef times y damped and
// swept goes into the line.
struct DiffuserLanes
{
    DiffuserLanes (AllPassDampDetuned<10>& left, AllPassDampDetuned<10>& right) noexcept
        : line (left.line, right.line), damping (left.damping, right.damping), detune (left.detune, right.detune),
          coef (pairOf (left.coef, right.coef))
    {
    }

    __m128d process (__m128d x) noexcept
    {
        const __m128d delayed = line.read (x);
        const __m128d y = _mm_sub_pd (delayed, _mm_mul_pd (coef, x));
        const __m128d returned = detune.process (damping.process (y));
        line.write (_mm_add_pd (x, _mm_mul_pd (coef, returned)));
        return y;
    }

    FloatDelayLanes line;
    FirstOrderLanes damping;
    DetuneLanes detune;
    const __m128d coef;
};

// A left comb and its right twin, each followed by its detune: the delayed value leaves through
// the detune, and returns through the comb's filters scaled by its feedback.
struct CombLanes
{
    CombLanes (CombDamp<1000>& left, CombDamp<1000>& right, Detune& leftDetune, Detune& rightDetune) noexcept
        : line (left.line, right.line), lowCut (left.lowCut, right.lowCut), highCut (left.highCut, right.highCut),
          detune (leftDetune, rightDetune), first (left), second (right)
    {
        delaysMoved();
    }

    // After the combs' delays or feedback were set anew.
    void delaysMoved() noexcept
    {
        line.delaysMoved();
        feedback = pairOf (first.feedback, second.feedback);
    }

    __m128d process (__m128d x) noexcept
    {
        const __m128d delayed = line.read (x);
        const __m128d returned = flushSubnormal (highCut.process (lowCut.process (delayed)));
        line.write (_mm_add_pd (_mm_mul_pd (returned, feedback), x));
        return detune.process (delayed);
    }

    FloatDelayLanes line;
    FirstOrderLanes lowCut, highCut;
    DetuneLanes detune;
    const CombDamp<1000>& first;
    const CombDamp<1000>& second;
    __m128d feedback;
};
} // namespace

void BPBReverb::processChunk (double* pairs, int n) noexcept
{
    // Both sides' chains are twins: the left units run in the low lanes, their right twins in the
    // high ones.
    DiffuserLanes firstDiffusers (diffusers[0], diffusers[2]);
    DiffuserLanes secondDiffusers (diffusers[1], diffusers[3]);
    CombLanes combs0 (combs[0], combs[3], detunes[0], detunes[3]);
    CombLanes combs1 (combs[1], combs[4], detunes[1], detunes[4]);
    CombLanes combs2 (combs[2], combs[5], detunes[2], detunes[5]);
    const __m128d outputScale = _mm_set1_pd (combScale);

    for (int i = 0; i < n; ++i)
    {
        if (needsUpdate)
        {
            update();
            combs0.delaysMoved();
            combs1.delaysMoved();
            combs2.delaysMoved();
        }

        const __m128d diffused = secondDiffusers.process (firstDiffusers.process (_mm_loadu_pd (pairs + 2 * i)));
        const __m128d sum = _mm_add_pd (_mm_add_pd (combs0.process (diffused), combs1.process (diffused)),
                                        combs2.process (diffused));
        _mm_storeu_pd (pairs + 2 * i, _mm_mul_pd (_mm_div_pd (sum, _mm_set1_pd (3.0)), outputScale));
    }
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
        {
            using Lanes = VazirEru::FilterIIR::StereoBiquadLanesOf<true>;
            Lanes high (highPass.getCoefficients(), highPass.stateOf (0), highPass.stateOf (1));
            Lanes low (lowPass.getCoefficients(), lowPass.stateOf (0), lowPass.stateOf (1));
            for (int i = 0; i < n; ++i)
                _mm_storeu_pd (pairs + 2 * i, flushTail (low.step (high.step (pairOf (l[start + i], r[start + i])))));
        }
        // Two stages a pass keep every history in registers.
        size_t s = 0;
        for (; s + 2 <= dispersionStages; s += 2)
            StretchedAllPass::processChain<2> (&dispersionL[s], &dispersionR[s], pairs, n);
        for (; s < dispersionStages; ++s)
            StretchedAllPass::processPair (dispersionL[s], dispersionR[s], pairs, n);

        processChunk (pairs, n);
        for (int i = 0; i < n; ++i)
        {
            l[start + i] = pairs[2 * i];
            r[start + i] = pairs[2 * i + 1];
        }
    }
}
