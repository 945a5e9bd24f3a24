#include "DSP/Reverb/ReverbFDN8.h"

#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/ReverbMath.h"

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

void ReverbFDN8::DetuneLfos::next (Lanes& values) noexcept
{
    for (size_t k = 0; k < numLines; ++k)
    {
        const float q = phaseOffset[k] + phase[k];
        values[k] = fastSine (q - maskedStep (2.0f * pi, atLeastMask (q, pi)));
        phase[k] = wrapPhase (phase[k] + phaseInc[k]);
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
    const double inputL = left, inputR = right;

    // Each line's output passes its swept delay, which moves between 0 and the depth at its
    // oscillator's rate, and then the damping.
    Lanes sweep;
    lfos.next (sweep);
    Row sweptL, sweptR;
    for (size_t k = 0; k < numLines; ++k)
    {
        const float lineL = VazirEru::ReverbAlgo::tailToFloat (linesL[k].read (inputL));
        const float lineR = VazirEru::ReverbAlgo::tailToFloat (linesR[k].read (inputR));
        auto& detune = detunes[k];
        detune.setAllDelaysMs (static_cast<float> ((sweep[k] + 1.0f) * 0.5 * detuneDepthMs[k]));
        sweptL[k] = detune.read (0, lineL);
        sweptR[k] = detune.read (1, lineR);
        detune.write (0, lineL);
        detune.write (1, lineR);
        detune.advance();
    }
    Row dampedL, dampedR, a, b;
    dampHiL.process (sweptL, dampedL);
    dampHiR.process (sweptR, dampedR);
    dampLoL.process (dampedL, a);
    dampLoR.process (dampedR, b);

    // Each network's mix takes its own even lines and the other network's odd lines.
    const Row u { a[0], b[1], a[2], b[3], a[4], b[5], a[6], b[7] };
    const Row v { b[0], a[1], b[2], a[3], b[4], a[5], b[6], a[7] };
    Row mixL, mixR;
    mix (u, mixL);
    mix (v, mixR);

    if (needsUpdate)
        update();

    double sumL = 0.0, sumR = 0.0;
    for (size_t k = 0; k < numLines; ++k)
    {
        linesL[k].write (mixL[k] * gainsL[k] + inputL);
        linesR[k].write (mixR[k] * gainsR[k] + inputR);
        sumL += a[k];
        sumR += b[k];
    }

    left = outputScale * sumL;
    right = outputScale * sumR;
}

void ReverbFDN8::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processSample (left, right); });
}
} // namespace Pelbo
