#include "DSP/Reverb/HallVerb.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/ReverbLanes.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>

namespace Pelbo
{
namespace
{
// wrapPhase on four lanes: a phase at or past pi (its bits compared as integers, as atLeastMask
// does) goes back one period, subtracted in double precision.
__m128 wrappedPhases (__m128 phase) noexcept
{
    const __m128i limitBits = _mm_castps_si128 (_mm_set1_ps (3.14159274f));
    const __m128i atLeast = _mm_cmpgt_epi32 (_mm_castps_si128 (phase), _mm_sub_epi32 (limitBits, _mm_set1_epi32 (1)));
    const __m128d period = _mm_set1_pd (6.28318530718);
    const __m128d low = _mm_sub_pd (_mm_cvtps_pd (phase), _mm_and_pd (_mm_castsi128_pd (_mm_unpacklo_epi32 (atLeast, atLeast)), period));
    const __m128d high = _mm_sub_pd (_mm_cvtps_pd (_mm_movehl_ps (phase, phase)),
                                     _mm_and_pd (_mm_castsi128_pd (_mm_unpackhi_epi32 (atLeast, atLeast)), period));
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

// A position below 0 wraps by the length.
__m128i wrappedBelowZero (__m128i position, __m128i length) noexcept
{
    return _mm_add_epi32 (position, _mm_and_si128 (_mm_cmplt_epi32 (position, _mm_setzero_si128()), length));
}

// tailToFloat on two pairs of doubles: four floats.
__m128 floatsOf (__m128d low, __m128d high) noexcept
{
    using VazirEru::ReverbAlgo::tailToFloat;
    return _mm_movelh_ps (tailToFloat (low), tailToFloat (high));
}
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

// The sample step of the ring, its lanes four at a time in SSE2 registers: every lane does the
// scalar steps of the stages (AllPass3DetunedMultiStage: runOscillators, placeReadPositions,
// process, advance), the lines (DelayMultiChan: read, write, advance) and the filter banks in the
// same order, so the result is bit for bit theirs.
template <int C, int S, int P>
void HallVerb<C, S, P>::processPair (double& left, double& right) noexcept
{
    if (needsUpdate)
        update();

    static_assert (numStages == 16 && numLines == 8, "four sections of four stages and two lines");
    auto& ap = allPasses;
    auto& lfo = ap.lfo;

    // The four sections' oscillators (0, 4, 8, 12): value = fastSine (wrapPhase (offset + phase)),
    // phase = wrapPhase (phase + step).
    const __m128 phase = _mm_setr_ps (lfo.phase[0], lfo.phase[4], lfo.phase[8], lfo.phase[12]);
    const __m128 offset = _mm_setr_ps (lfo.phaseOffset[0], lfo.phaseOffset[4], lfo.phaseOffset[8], lfo.phaseOffset[12]);
    const __m128 step = _mm_setr_ps (lfo.phaseInc[0], lfo.phaseInc[4], lfo.phaseInc[8], lfo.phaseInc[12]);
    alignas (16) float values[4], phases[4];
    _mm_store_ps (values, VazirEru::ReverbAlgo::fastSines (wrappedPhases (_mm_add_ps (offset, phase))));
    _mm_store_ps (phases, wrappedPhases (_mm_add_ps (phase, step)));
    for (size_t u = 0; u < 4; ++u)
    {
        lfo.phase[4 * u] = phases[u];
        std::fill_n (lfo.value.begin() + static_cast<std::ptrdiff_t> (4 * u), 4, values[u]);
    }

    // Every stage's read positions and fraction for its delay swung by its section's oscillator.
    const __m128 samplesPerMs = _mm_set1_ps (ap.samplesPerMs);
    const __m128 longest = _mm_set1_ps (static_cast<float> (std::max (ap.length / numStages - 1, 0)));
    const __m128i frameLength = _mm_set1_epi32 (ap.length);
    const __m128i writeFrame = _mm_set1_epi32 (ap.writeFrame);
    const __m128i stageOffsets = _mm_setr_epi32 (0, 1, 2, 3);
    for (size_t u = 0; u < 4; ++u)
    {
        const size_t k = 4 * u;
        const __m128 swing = _mm_add_ps (_mm_loadu_ps (&ap.delayMs[k]), _mm_mul_ps (_mm_set1_ps (values[u]), _mm_loadu_ps (&ap.detuneSwingMs[k])));
        const __m128 x = _mm_min_ps (longest, _mm_max_ps (_mm_setzero_ps(), _mm_mul_ps (swing, samplesPerMs)));
        const __m128i n = _mm_cvttps_epi32 (x);
        const __m128i first = _mm_add_epi32 (writeFrame, _mm_add_epi32 (_mm_set1_epi32 (static_cast<int> (k)), stageOffsets));
        const __m128i r = wrappedBelowZero (_mm_sub_epi32 (first, _mm_slli_epi32 (n, 4)), frameLength);
        const __m128i older = wrappedBelowZero (_mm_sub_epi32 (r, _mm_set1_epi32 (numStages)), frameLength);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (&ap.readPos[k]), r);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (&ap.olderPos[k]), older);
        _mm_storeu_ps (&ap.fraction[k], _mm_sub_ps (x, _mm_cvtepi32_ps (n)));
    }

    // Every line is at least two samples long (see update), so none reads what this sample writes:
    // all eight are read and filtered first, which frees the four sections from waiting on each
    // other. Line 2u is section u's left output, line 2u + 1 its right.
    std::array<double, static_cast<size_t> (numLines)> delayed, cut, damped;
    for (size_t half = 0; half < 2; ++half)
    {
        const __m128 read = readLines (4 * half);
        _mm_storeu_pd (&delayed[4 * half], _mm_cvtps_pd (read));
        _mm_storeu_pd (&delayed[4 * half + 2], _mm_cvtps_pd (_mm_movehl_ps (read, read)));
    }
    lowCut.process (delayed, cut);
    damping.process (cut, damped);
    alignas (16) float out[static_cast<size_t> (numLines)];
    for (size_t j = 0; j < numLines; j += 4)
        _mm_store_ps (out + j, floatsOf (_mm_loadu_pd (&damped[j]), _mm_loadu_pd (&damped[j + 2])));

    // Section inputs, one lane per chain (section u's left chain, then its right): the input plus
    // the loop gain times what the previous section passes on. The last section's outputs come
    // back to the first one crossed, a sample later.
    const __m128d g = _mm_set1_pd (loopGain);
    // Both inputs rounded to single precision. (GCC 12 drops a rounding to float and back when it
    // builds a vector from the rounded values, so the rounding is spelled out as conversions.)
    const __m128d inputs = _mm_cvtps_pd (_mm_cvtpd_ps (VazirEru::ReverbAlgo::limitForFloatStage (_mm_set_pd (right, left))));
    auto into = [&] (double a, double b) { return _mm_add_pd (inputs, _mm_mul_pd (g, _mm_set_pd (b, a))); };
    __m128 chainLow = floatsOf (into (feedback[1], feedback[0]), into (out[0], out[1]));
    __m128 chainHigh = floatsOf (into (out[3], out[2]), into (out[4], out[5]));

    // Each chain runs through its two stages: section u's left chain through stages 4u and 4u + 2,
    // its right chain through 4u + 1 and 4u + 3. Lanes 0..3 are sections 0 and 1, lanes 4..7
    // sections 2 and 3.
    chainLow = runStages<0, 4> (chainLow);
    chainHigh = runStages<8, 12> (chainHigh);
    chainLow = runStages<2, 6> (chainLow);
    chainHigh = runStages<10, 14> (chainHigh);

    float* frame = &lines.buffer[static_cast<size_t> (lines.writeFrame)];
    _mm_storeu_ps (frame, VazirEru::ReverbAlgo::flushTail (chainLow));
    _mm_storeu_ps (frame + 4, VazirEru::ReverbAlgo::flushTail (chainHigh));
    lines.advance();

    feedback[0] = out[6];
    feedback[1] = out[7];

    left = 0.5 * (static_cast<double> (out[0]) + out[2] + out[4] + out[6]);
    right = 0.5 * (static_cast<double> (out[1]) + out[3] + out[5] + out[7]);

    allPasses.advance();
}

template <int C, int S, int P>
__m128 HallVerb<C, S, P>::readLines (size_t first) const noexcept
{
    // DelayMultiChan::read with no input at hand (every line is two samples long or more).
    alignas (16) int newerAt[4], olderAt[4];
    const __m128i whole = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&lines.whole[first]));
    const __m128i start = _mm_add_epi32 (_mm_set1_epi32 (lines.writeFrame + static_cast<int> (first)), _mm_setr_epi32 (0, 1, 2, 3));
    const __m128i length = _mm_set1_epi32 (lines.length);
    const __m128i r = wrappedBelowZero (_mm_sub_epi32 (start, _mm_slli_epi32 (whole, 3)), length);
    _mm_store_si128 (reinterpret_cast<__m128i*> (newerAt), r);
    _mm_store_si128 (reinterpret_cast<__m128i*> (olderAt), wrappedBelowZero (_mm_sub_epi32 (r, _mm_set1_epi32 (numLines)), length));
    const float* b = lines.buffer.data();
    __m128 newer = _mm_setr_ps (b[newerAt[0]], b[newerAt[1]], b[newerAt[2]], b[newerAt[3]]);
    const __m128 older = _mm_setr_ps (b[olderAt[0]], b[olderAt[1]], b[olderAt[2]], b[olderAt[3]]);
    const __m128 none = _mm_castsi128_ps (_mm_cmpeq_epi32 (whole, _mm_setzero_si128()));
    newer = _mm_andnot_ps (none, newer);
    const __m128 f = _mm_loadu_ps (&lines.fraction[first]);
    return _mm_add_ps (_mm_mul_ps (older, f), _mm_mul_ps (newer, _mm_sub_ps (_mm_set1_ps (1.0f), f)));
}

template <int C, int S, int P>
template <size_t first, size_t second>
__m128 HallVerb<C, S, P>::runStages (__m128 x) noexcept
{
    // AllPass3DetunedMultiStage::process on stages first, first + 1, second and second + 1.
    auto& ap = allPasses;
    float* b = ap.buffer.data();
    auto at = [] (int i) { return static_cast<size_t> (i); };
    auto twoFloats = [] (const float* low, const float* high) {
        return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (low)),
                             reinterpret_cast<const __m64*> (high));
    };
    const __m128 stored0 = _mm_setr_ps (b[at (ap.readPos[first])], b[at (ap.readPos[first + 1])], b[at (ap.readPos[second])],
                                        b[at (ap.readPos[second + 1])]);
    const __m128 older = _mm_setr_ps (b[at (ap.olderPos[first])], b[at (ap.olderPos[first + 1])], b[at (ap.olderPos[second])],
                                      b[at (ap.olderPos[second + 1])]);
    // Below one sample of delay the input stands in for the slot not yet written.
    const __m128i readAt = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&ap.readPos[first])),
                                               _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&ap.readPos[second])));
    const __m128i writeAt = _mm_add_epi32 (_mm_set1_epi32 (ap.writeFrame),
                                           _mm_setr_epi32 ((int) first, (int) first + 1, (int) second, (int) second + 1));
    const __m128 current = _mm_castsi128_ps (_mm_cmpeq_epi32 (readAt, writeAt));
    const __m128 newer = _mm_or_ps (_mm_and_ps (current, x), _mm_andnot_ps (current, stored0));
    const __m128 delayed = _mm_sub_ps (newer, _mm_mul_ps (_mm_sub_ps (newer, older), twoFloats (&ap.fraction[first], &ap.fraction[second])));
    const __m128 coef = twoFloats (&ap.coef[first], &ap.coef[second]);
    const __m128 stored = VazirEru::ReverbAlgo::flushTail (_mm_sub_ps (x, _mm_mul_ps (coef, delayed)));
    _mm_storel_pi (reinterpret_cast<__m64*> (b + ap.writeFrame + first), stored);
    _mm_storeh_pi (reinterpret_cast<__m64*> (b + ap.writeFrame + second), stored);
    return _mm_add_ps (_mm_mul_ps (coef, stored), delayed);
}

template <int C, int S, int P>
void HallVerb<C, S, P>::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processPair (left, right); });
}

template class HallVerb<2, 4, 2>;
} // namespace Pelbo
