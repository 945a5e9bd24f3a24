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

using Pairs = std::array<double, 2 * BPBReverb::chunkSize>;

// How many samples two lines can be read ahead of their writes: at least one, as read () itself.
int readableAhead (const FloatDelay& left, const FloatDelay& right, int n) noexcept
{
    return std::max (1, std::min ({ n, left.wholeDelay(), right.wholeDelay() }));
}

// A left diffuser and its right twin on n sample pairs in place (as AllPass::process on each):
// y = D - coef * x leaves, x + coef times y damped and swept goes into the line. A stretch the
// lines can be read ahead runs stage by stage.
void diffuse (AllPassDampDetuned<10>& left, AllPassDampDetuned<10>& right, double* pairs, int n) noexcept
{
    const __m128d coef = pairOf (left.coef, right.coef);
    for (int start = 0; start < n;)
    {
        const int m = readableAhead (left.line, right.line, n - start);
        double* x = pairs + 2 * start;
        Pairs delayed, y, returned;
        left.line.readSpan (x, delayed.data(), 2, m);
        right.line.readSpan (x + 1, delayed.data() + 1, 2, m);
        {
            FirstOrderLanes damping (left.damping, right.damping);
            for (int i = 0; i < m; ++i)
            {
                const __m128d yi = _mm_sub_pd (_mm_loadu_pd (&delayed[(size_t) (2 * i)]), _mm_mul_pd (coef, _mm_loadu_pd (x + 2 * i)));
                _mm_storeu_pd (&y[(size_t) (2 * i)], yi);
                _mm_storeu_pd (&returned[(size_t) (2 * i)], damping.process (yi));
            }
        }
        left.detune.processSpan (returned.data(), 2, m);
        right.detune.processSpan (returned.data() + 1, 2, m);
        for (int i = 0; i < m; ++i)
        {
            const __m128d xi = _mm_loadu_pd (x + 2 * i);
            _mm_storeu_pd (&returned[(size_t) (2 * i)], _mm_add_pd (xi, _mm_mul_pd (coef, _mm_loadu_pd (&returned[(size_t) (2 * i)]))));
            _mm_storeu_pd (x + 2 * i, _mm_loadu_pd (&y[(size_t) (2 * i)]));
        }
        left.line.writeSpan (returned.data(), 2, m);
        right.line.writeSpan (returned.data() + 1, 2, m);
        start += m;
    }
}

// A left comb and its right twin on n sample pairs (as Comb::process on each), each followed by
// its detune: the delayed values leave through the detunes into out, and return through the
// combs' filters scaled by their feedback.
void combThrough (CombDamp<1000>& left, CombDamp<1000>& right, Detune& leftDetune, Detune& rightDetune,
                  const double* pairs, double* out, int n) noexcept
{
    const __m128d feedback = pairOf (left.feedback, right.feedback);
    for (int start = 0; start < n;)
    {
        const int m = readableAhead (left.line, right.line, n - start);
        const double* x = pairs + 2 * start;
        double* delayed = out + 2 * start;
        left.line.readSpan (x, delayed, 2, m);
        right.line.readSpan (x + 1, delayed + 1, 2, m);
        Pairs written;
        {
            FirstOrderLanes lowCut (left.lowCut, right.lowCut), highCut (left.highCut, right.highCut);
            for (int i = 0; i < m; ++i)
            {
                const __m128d returned = flushSubnormal (highCut.process (lowCut.process (_mm_loadu_pd (delayed + 2 * i))));
                _mm_storeu_pd (&written[(size_t) (2 * i)], _mm_add_pd (_mm_mul_pd (returned, feedback), _mm_loadu_pd (x + 2 * i)));
            }
        }
        left.line.writeSpan (written.data(), 2, m);
        right.line.writeSpan (written.data() + 1, 2, m);
        leftDetune.processSpan (delayed, 2, m);
        rightDetune.processSpan (delayed + 1, 2, m);
        start += m;
    }
}
} // namespace

void BPBReverb::processChunk (double* pairs, int n) noexcept
{
    // Both sides' chains are twins: the left units run in the low lanes, their right twins in the
    // high ones. A size change moves only the combs, so the diffusers always run as spans.
    diffuse (diffusers[0], diffusers[2], pairs, n);
    diffuse (diffusers[1], diffusers[3], pairs, n);

    // While the size glides the comb delays move every sample: the combs go sample by sample then.
    int i = 0;
    for (; i < n && needsUpdate; ++i)
    {
        update();
        double* pair = pairs + 2 * i;
        for (int side = 0; side < 2; ++side)
        {
            double x[3];
            for (size_t c = 0; c < 3; ++c)
            {
                const size_t unit = (size_t) (3 * side) + c;
                x[c] = pair[side];
                combs[unit].process (x[c]);
                detunes[unit].process (x[c]);
            }
            pair[side] = (x[0] + x[1] + x[2]) / 3.0 * combScale;
        }
    }
    if (i < n)
        combSpan (pairs + 2 * i, n - i);
}

void BPBReverb::combSpan (double* pairs, int n) noexcept
{
    Pairs first, second, third;
    combThrough (combs[0], combs[3], detunes[0], detunes[3], pairs, first.data(), n);
    combThrough (combs[1], combs[4], detunes[1], detunes[4], pairs, second.data(), n);
    combThrough (combs[2], combs[5], detunes[2], detunes[5], pairs, third.data(), n);
    const __m128d three = _mm_set1_pd (3.0), scale = _mm_set1_pd (combScale);
    for (int i = 0; i < n; ++i)
    {
        const size_t j = (size_t) (2 * i);
        const __m128d sum = _mm_add_pd (_mm_add_pd (_mm_loadu_pd (&first[j]), _mm_loadu_pd (&second[j])), _mm_loadu_pd (&third[j]));
        _mm_storeu_pd (pairs + j, _mm_mul_pd (_mm_div_pd (sum, three), scale));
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
