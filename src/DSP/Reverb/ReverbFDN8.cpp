#include "DSP/Reverb/ReverbFDN8.h"

#include "DSP/dsp_core/ReverbLanes.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <algorithm>

namespace Pelbo
{
namespace
{
constexpr double twoPi = 6.28318530718;
constexpr float pi = 3.14159265358979f;
} // namespace

const std::array<ReverbFDN8::Row, ReverbFDN8::numLines> ReverbFDN8::k_matrix = [] {
    std::array<Row, numLines> m {};
    for (unsigned i = 0; i < numLines; ++i)
        for (unsigned j = 0; j < numLines; ++j)
        {
            unsigned bits = i & j, parity = 0;
            for (; bits != 0; bits &= bits - 1)
                parity ^= 1u;
            m[i][j] = parity != 0 ? -1.0 : 1.0;
        }
    return m;
}();

namespace
{
// atLeastMask on four lanes: all bits set where x's bit pattern is at least the limit's.
inline __m128 atLeastMasks (__m128 x, float limit) noexcept
{
    const __m128i below = _mm_cmpgt_epi32 (_mm_castps_si128 (_mm_set1_ps (limit)), _mm_castps_si128 (x));
    return _mm_castsi128_ps (_mm_xor_si128 (below, _mm_set1_epi32 (-1)));
}

// wrapPhase on two lanes: the step is subtracted in double precision.
inline __m128 wrapPhasePair (__m128 phase, __m128 mask) noexcept
{
    const __m128d step = _mm_and_pd (_mm_set1_pd (6.28318530718), _mm_castps_pd (_mm_unpacklo_ps (mask, mask)));
    return _mm_cvtpd_ps (_mm_sub_pd (_mm_cvtps_pd (phase), step));
}
} // namespace

void ReverbFDN8::DetuneLfos::next (Lanes& values) noexcept
{
    // fastSine of the offset phase brought into [-pi, pi), then the phase one step on and wrapped,
    // four oscillators at a time.
    for (size_t k = 0; k < numLines; k += 4)
    {
        const __m128 current = _mm_loadu_ps (&phase[k]);
        const __m128 q = _mm_add_ps (_mm_loadu_ps (&phaseOffset[k]), current);
        const __m128 wrappedQ = _mm_sub_ps (q, _mm_and_ps (_mm_set1_ps (2.0f * pi), atLeastMasks (q, pi)));
        _mm_storeu_ps (&values[k], VazirEru::ReverbAlgo::fastSines (wrappedQ));

        const __m128 stepped = _mm_add_ps (current, _mm_loadu_ps (&phaseInc[k]));
        const __m128 mask = atLeastMasks (stepped, 3.14159274f);
        const __m128 low = wrapPhasePair (stepped, mask);
        const __m128 high = wrapPhasePair (_mm_movehl_ps (stepped, stepped), _mm_movehl_ps (mask, mask));
        _mm_storeu_ps (&phase[k], _mm_movelh_ps (low, high));
    }
}

void ReverbFDN8::DetuneLfos::calcPhaseInc() noexcept
{
    for (size_t k = 0; k < numLines; ++k)
        phaseInc[k] = static_cast<float> (speedHz[k] / sampleRate * twoPi);
}

ReverbFDN8::ReverbFDN8()
{
    detuneDepthMs.fill (5.0);
    lfos.speedHz.fill (0.25f);
    for (size_t k = 0; k < numLines; ++k)
        lfos.phaseOffset[k] = static_cast<float> (k) * pi / 4.0f;
    lfos.calcPhaseInc();

    // The lines start at the delays the first update will give (the scale smoother starts at 1):
    // at length 0 the first sample would pass all eight lines undelayed, a burst of eight copies
    // of it a few milliseconds later.
    placeLines (scaleSmoother.current);
}

void ReverbFDN8::initialize (double sampleRate, int, int)
{
    scaleSmoother.init (sampleRate);
    for (size_t k = 0; k < numLines; ++k)
    {
        linesL[k].prepare (sampleRate, maxLineMs);
        linesR[k].prepare (sampleRate, maxLineMs);
        // Read and written per sample, never run as a block: one sample of block buffer is all
        // its base needs.
        detunes[k].prepare (sampleRate, 2, 1);
    }
    for (auto* bank : { &dampHiL, &dampHiR, &dampLoL, &dampLoR })
        bank->prepare (sampleRate);
    lfos.sampleRate = sampleRate;
    lfos.calcPhaseInc();
}

void ReverbFDN8::setLength (double percent)
{
    lengthMs = percent / 100.0 * fullLengthMs;
    needsUpdate = true;
}

void ReverbFDN8::setRoomSize (double percent)
{
    roomScale = VazirEru::ReverbAlgo::sizeScale (percent);
    needsUpdate = true;
}

void ReverbFDN8::setDampHi (double hz)
{
    dampHiL.setFreq (hz);
    dampHiR.setFreq (hz);
}

void ReverbFDN8::setDampLo (double hz)
{
    dampLoL.setFreq (hz);
    dampLoR.setFreq (hz);
}

void ReverbFDN8::setDetuneDepth (double ms)
{
    detuneDepthMs.fill (ms);
}

void ReverbFDN8::setDetuneSpeed (double hz)
{
    lfos.speedHz.fill (static_cast<float> (hz));
    for (auto& inc : lfos.phaseInc)
        inc = static_cast<float> (hz / lfos.sampleRate * twoPi);
}

void ReverbFDN8::mix (const Row& in, Row& out) noexcept
{
    // The fast Walsh-Hadamard transform: Sylvester's matrix in three butterfly passes, on pairs
    // 1, 2 and 4 apart.
    const double a0 = in[0] + in[1], a1 = in[0] - in[1], a2 = in[2] + in[3], a3 = in[2] - in[3];
    const double a4 = in[4] + in[5], a5 = in[4] - in[5], a6 = in[6] + in[7], a7 = in[6] - in[7];
    const double b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const double b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;
    out = { (b0 + b4) * mixScale, (b1 + b5) * mixScale, (b2 + b6) * mixScale, (b3 + b7) * mixScale,
            (b0 - b4) * mixScale, (b1 - b5) * mixScale, (b2 - b6) * mixScale, (b3 - b7) * mixScale };
}

void ReverbFDN8::placeLines (double scale) noexcept
{
    for (size_t k = 0; k < numLines; ++k)
    {
        linesL[k].setDelayMs (lineMsL[k] * scale);
        linesR[k].setDelayMs (lineMsR[k] * scale);
    }
}

void ReverbFDN8::update() noexcept
{
    const double sc = scaleSmoother.step (roomScale);
    // A size change glides: the delays and gains follow the smoother until it has settled.
    if (sc == roomScale)
        needsUpdate = false;
    placeLines (sc);
    const double factor = VazirEru::ReverbAlgo::decayFactor (lengthMs);
    VazirEru::ReverbAlgo::decayGainsFor (lineMsL.data(), sc, factor, gainsL.data(), (int) numLines);
    VazirEru::ReverbAlgo::decayGainsFor (lineMsR.data(), sc, factor, gainsR.data(), (int) numLines);
}

void ReverbFDN8::processSample (double& left, double& right)
{
    double pair[2] = { left, right };
    processPairs (pair, 1);
    left = pair[0];
    right = pair[1];
}

void ReverbFDN8::processPairs (double* pairs, int n) noexcept
{
    for (int start = 0; start < n;)
    {
        // While the size glides the line delays move every sample: one sample at a time then.
        int m = needsUpdate ? 1 : n - start;
        for (size_t k = 0; k < numLines; ++k)
            m = std::min ({ m, linesL[k].wholeDelay(), linesR[k].wholeDelay() });
        m = std::max (m, 1);
        processSpan (pairs + 2 * start, m);
        start += m;
    }
}

namespace
{
using Pairs = std::array<double, 2 * ReverbFDN8::chunkSize>;

// A pair's lanes swapped.
inline __m128d swapped (__m128d v) noexcept
{
    return _mm_shuffle_pd (v, v, 1);
}

// ReverbFDN8::mix on both lanes: the left network's row in the low lanes, the right's in the high.
void mixPairs (const __m128d* in, __m128d* out) noexcept
{
    const __m128d a0 = _mm_add_pd (in[0], in[1]), a1 = _mm_sub_pd (in[0], in[1]);
    const __m128d a2 = _mm_add_pd (in[2], in[3]), a3 = _mm_sub_pd (in[2], in[3]);
    const __m128d a4 = _mm_add_pd (in[4], in[5]), a5 = _mm_sub_pd (in[4], in[5]);
    const __m128d a6 = _mm_add_pd (in[6], in[7]), a7 = _mm_sub_pd (in[6], in[7]);
    const __m128d b0 = _mm_add_pd (a0, a2), b2 = _mm_sub_pd (a0, a2), b1 = _mm_add_pd (a1, a3), b3 = _mm_sub_pd (a1, a3);
    const __m128d b4 = _mm_add_pd (a4, a6), b6 = _mm_sub_pd (a4, a6), b5 = _mm_add_pd (a5, a7), b7 = _mm_sub_pd (a5, a7);
    const __m128d scale = _mm_set1_pd (ReverbFDN8::mixScale);
    const __m128d front[] = { b0, b1, b2, b3 }, back[] = { b4, b5, b6, b7 };
    for (size_t k = 0; k < 4; ++k)
    {
        out[k] = _mm_mul_pd (_mm_add_pd (front[k], back[k]), scale);
        out[k + 4] = _mm_mul_pd (_mm_sub_pd (front[k], back[k]), scale);
    }
}
} // namespace

void ReverbFDN8::pairGains (__m128d* pairs) const noexcept
{
    for (size_t k = 0; k < numLines; ++k)
        pairs[k] = _mm_set_pd (gainsR[k], gainsL[k]);
}

void ReverbFDN8::placeSweeps (const Lanes& sweep) noexcept
{
    // The swept delays move between 0 and the depth; then setAllDelaysMs's placement, four lines
    // at a time. Every detune has the same rate and length.
    const __m128d half = _mm_set1_pd (0.5);
    const __m128 one = _mm_set1_ps (1.0f), perMs = _mm_set1_ps (detunes[0].samplesPerMs);
    const __m128 longest = _mm_set1_ps (detunes[0].longestDelayFrames());
    for (size_t k = 0; k < numLines; k += 4)
    {
        const __m128 raised = _mm_add_ps (_mm_loadu_ps (&sweep[k]), one);
        const __m128d low = _mm_mul_pd (_mm_mul_pd (_mm_cvtps_pd (raised), half), _mm_loadu_pd (&detuneDepthMs[k]));
        const __m128d high = _mm_mul_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (raised, raised)), half),
                                         _mm_loadu_pd (&detuneDepthMs[k + 2]));
        const __m128 ms = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        // min (max (ms * perMs, 0), longest) as std::min and std::max order their arguments.
        const __m128 x = _mm_min_ps (longest, _mm_max_ps (_mm_setzero_ps(), _mm_mul_ps (ms, perMs)));
        const __m128i whole = _mm_cvttps_epi32 (x);
        _mm_storeu_ps (&sweepMs[k], ms);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (&sweepFrames[k]), whole);
        _mm_storeu_ps (&sweepFractions[k], _mm_sub_ps (x, _mm_cvtepi32_ps (whole)));
    }
}

void ReverbFDN8::processSpan (double* pairs, int n) noexcept
{
    using namespace VazirEru::ReverbAlgo;
    // Line k's left and right outputs side by side, then what goes back into them.
    std::array<Pairs, numLines> lineOut, written;
    for (size_t k = 0; k < numLines; ++k)
    {
        linesL[k].readSpan (pairs, lineOut[k].data(), 2, n);
        linesR[k].readSpan (pairs + 1, lineOut[k].data() + 1, 2, n);
    }

    {
        // Line k of the left network runs in the low lane of pair k, its right twin in the high.
        FirstOrderBankLanes<numLines> dampHi (dampHiL, dampHiR), dampLo (dampLoL, dampLoR);
        __m128d gains[numLines];
        pairGains (gains);
        for (int i = 0; i < n; ++i)
        {
            const size_t at = (size_t) (2 * i);
            // Each line's output passes its swept delay, which moves between 0 and the depth at
            // its oscillator's rate, and then the damping.
            Lanes sweep;
            lfos.next (sweep);
            placeSweeps (sweep);
            __m128d filtered[numLines], crossed[numLines], mixed[numLines];
            for (size_t k = 0; k < numLines; ++k)
            {
                const __m128 line = tailToFloat (_mm_loadu_pd (&lineOut[k][at]));
                DelayPairLanes<100> detune (detunes[k]);
                const __m128 swept = detune.read (line, sweepFrames[k], sweepFractions[k]);
                detune.writeAndAdvance (line);
                filtered[k] = dampLo.process (k, dampHi.process (k, _mm_cvtps_pd (swept)));
                // Each network's mix takes its own even lines and the other network's odd lines.
                crossed[k] = k % 2 == 0 ? filtered[k] : swapped (filtered[k]);
            }
            mixPairs (crossed, mixed);

            // Only a span of one sample takes an update.
            if (needsUpdate)
            {
                update();
                pairGains (gains);
            }

            const __m128d input = _mm_loadu_pd (pairs + at);
            __m128d sum = _mm_setzero_pd();
            for (size_t k = 0; k < numLines; ++k)
            {
                _mm_storeu_pd (&written[k][at], _mm_add_pd (_mm_mul_pd (mixed[k], gains[k]), input));
                sum = _mm_add_pd (sum, filtered[k]);
            }
            _mm_storeu_pd (pairs + at, _mm_mul_pd (_mm_set1_pd (outputScale), sum));
        }
    }

    for (size_t k = 0; k < numLines; ++k)
    {
        detunes[k].setAllDelaysMs (sweepMs[k]);
        linesL[k].writeSpan (written[k].data(), 2, n);
        linesR[k].writeSpan (written[k].data() + 1, 2, n);
    }
}

void ReverbFDN8::processBuffer (double** channels, int numChannels, int numSamples)
{
    double* l = channels[0];
    double* r = channels[numChannels > 1 ? 1 : 0];
    double* pairs = chunk.data();
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = l[start + i];
            pairs[2 * i + 1] = r[start + i];
        }
        processPairs (pairs, n);
        for (int i = 0; i < n; ++i)
        {
            l[start + i] = pairs[2 * i];
            r[start + i] = pairs[2 * i + 1];
        }
    }
}
} // namespace Pelbo
