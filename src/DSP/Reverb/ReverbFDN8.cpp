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

size_t at (int i) noexcept { return static_cast<size_t> (i); }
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

float ReverbFDN8::DetuneLfo::next() noexcept
{
    float q = phaseOffset + phase;
    if (q >= pi)
        q -= 2.0f * pi;
    const float s = fastSine (q);
    phase = wrapPhase (phase + phaseInc);
    return s;
}

ReverbFDN8::ReverbFDN8()
{
    for (auto& f : dampHiL)
        f = FirstOrderFilter (FirstOrderFilter::Form::lowPass, 5000.0);
    for (auto& f : dampHiR)
        f = FirstOrderFilter (FirstOrderFilter::Form::lowPass, 5000.0);
    for (auto& f : dampLoL)
        f = FirstOrderFilter (FirstOrderFilter::Form::highPass, 80.0);
    for (auto& f : dampLoR)
        f = FirstOrderFilter (FirstOrderFilter::Form::highPass, 80.0);

    detuneDepthMs.fill (5.0);
    for (int k = 0; k < numLines; ++k)
    {
        auto& lfo = lfos[at (k)];
        lfo.phaseOffset = static_cast<float> (k) * pi / 4.0f;
        lfo.phaseInc = static_cast<float> (lfo.speedHz / lfo.sampleRate * twoPi);
    }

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
        dampHiL[k].prepare (sampleRate);
        dampHiR[k].prepare (sampleRate);
        dampLoL[k].prepare (sampleRate);
        dampLoR[k].prepare (sampleRate);
        // Read and written per sample, never run as a block: one sample of block buffer is all
        // its base needs.
        detunes[k].prepare (sampleRate, 2, 1);
        lfos[k].sampleRate = sampleRate;
        lfos[k].phaseInc = static_cast<float> (lfos[k].speedHz / sampleRate * twoPi);
    }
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
    for (size_t k = 0; k < numLines; ++k)
    {
        dampHiL[k].setFreq (hz);
        dampHiR[k].setFreq (hz);
    }
}

void ReverbFDN8::setDampLo (double hz)
{
    for (size_t k = 0; k < numLines; ++k)
    {
        dampLoL[k].setFreq (hz);
        dampLoR[k].setFreq (hz);
    }
}

void ReverbFDN8::setDetuneDepth (double ms)
{
    detuneDepthMs.fill (ms);
}

void ReverbFDN8::setDetuneSpeed (double hz)
{
    for (auto& lfo : lfos)
    {
        lfo.speedHz = static_cast<float> (hz);
        lfo.phaseInc = static_cast<float> (hz / lfo.sampleRate * twoPi);
    }
}

void ReverbFDN8::mix (const Row& in, Row& out) noexcept
{
    // The fast Walsh-Hadamard transform: Sylvester's matrix in three butterfly passes.
    out = in;
    for (size_t h = 1; h < numLines; h *= 2)
        for (size_t i = 0; i < numLines; i += 2 * h)
            for (size_t j = i; j < i + h; ++j)
            {
                const double a = out[j], b = out[j + h];
                out[j] = a + b;
                out[j + h] = a - b;
            }
    for (auto& x : out)
        x *= mixScale;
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
    for (size_t k = 0; k < numLines; ++k)
    {
        gainsL[k] = VazirEru::ReverbAlgo::decayGain (lineMsL[k] * sc, lengthMs);
        gainsR[k] = VazirEru::ReverbAlgo::decayGain (lineMsR[k] * sc, lengthMs);
    }
}

void ReverbFDN8::processSample (double& left, double& right)
{
    const double inputL = left, inputR = right;
    Row a {}, b {};

    for (size_t k = 0; k < numLines; ++k)
    {
        const float lineL = VazirEru::ReverbAlgo::tailToFloat (linesL[k].read (inputL));
        const float lineR = VazirEru::ReverbAlgo::tailToFloat (linesR[k].read (inputR));

        // The swept delay moves between 0 and the depth at the oscillator's rate.
        const float s = lfos[k].next();
        const float sweepMs = static_cast<float> ((s + 1.0f) * 0.5 * detuneDepthMs[k]);
        auto& detune = detunes[k];
        detune.setDelayMs (0, sweepMs);
        detune.setDelayMs (1, sweepMs);
        const float sweptL = detune.read (0, lineL);
        detune.write (0, lineL);
        const float sweptR = detune.read (1, lineR);
        detune.write (1, lineR);

        a[k] = dampLoL[k].process (dampHiL[k].process (sweptL));
        b[k] = dampLoR[k].process (dampHiR[k].process (sweptR));
    }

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
