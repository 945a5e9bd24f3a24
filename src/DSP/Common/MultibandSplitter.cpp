#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/StereoPairs.h"

void AllPassFirstOrderStereo::recompute() noexcept
{
    const double a = VazirEru::FilterIIR::firstOrderAllPassCoefficient (freq, sampleRate);
    coeffs = { 1.0, a, 0.0, a, 1.0, 0.0 };
}

MultibandSplitter::MultibandSplitter() = default;

void MultibandSplitter::initialize (double sampleRate, int, int blockSize)
{
    for (auto* f : { &lpLo, &lpHi, &hpLo, &hpHi })
        f->initialize (sampleRate);
    for (auto* ap : { &apLowBand, &apAlignLo, &apAlignHi })
        ap->initialize (sampleRate);
    allocateBands (blockSize);
}

void MultibandSplitter::allocateBands (int capacity)
{
    bandCapacity = std::max (1, capacity);
    // A split narrows the bands without freeing them; preparing again takes that storage back.
    for (auto& band : bandBuffers)
        band.setSize (2, bandCapacity, false, true, true);
}

void MultibandSplitter::setLoFreq (double f) noexcept
{
    lpLo.setFreq (f);
    hpLo.setFreq (f);
    apAlignLo.setFreq (f);
}

void MultibandSplitter::setHiFreq (double f) noexcept
{
    lpHi.setFreq (f);
    hpHi.setFreq (f);
    apLowBand.setFreq (f);
    apAlignHi.setFreq (f);
}

void MultibandSplitter::splitSample (double left, double right, double* outLeft,
                                     double* outRight) noexcept
{
    const double in[2] = { left, right };
    double* out[2] = { outLeft, outRight };

    for (int c = 0; c < 2; ++c)
    {
        out[c][low] = apLowBand.processSample (c, lpLo.processSample (c, in[c]));
        const double highOfLow = hpLo.processSample (c, in[c]);
        // The mid band is negated: that is what makes LP - HP at each crossover an all-pass, so
        // the bands sum exactly to the aligned input.
        out[c][mid] = -lpHi.processSample (c, highOfLow);
        out[c][high] = hpHi.processSample (c, highOfLow);
    }
}

void MultibandSplitter::keepMidBand (double& left, double& right) noexcept
{
    left = -lpHi.processSample (0, hpLo.processSample (0, left));
    right = -lpHi.processSample (1, hpLo.processSample (1, right));
}

void MultibandSplitter::align (double& left, double& right) noexcept
{
    apAlignLo.process (left, right);
    apAlignHi.process (left, right);
}

void MultibandSplitter::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& l, double& r) { align (l, r); });
}

void MultibandSplitter::takeOutLowBand (double** channels, int numChannels, int numSamples,
                                        juce::AudioBuffer<double>& lowBand)
{
    int offset = 0;
    processInBands (channels, numChannels, numSamples,
                    [&lowBand, &offset] (juce::AudioBuffer<double>* bands, int n)
                    {
                        auto& band = bands[low];
                        for (int c = 0; c < 2; ++c)
                            lowBand.copyFrom (c, offset, band, c, 0, n);
                        band.clear (0, n);
                        offset += n;
                    });
}

void MultibandSplitter::splitSignal (double** channels, int numChannels, int numSamples) noexcept
{
    if (bandCapacity == 0)
        allocateBands (numSamples); // never initialised: misuse, but keep working

    jassert (numSamples <= bandCapacity);
    numSamples = std::min (numSamples, bandCapacity);

    for (auto& band : bandBuffers)
        band.setSize (2, numSamples, false, false, true);

    const double* in0 = channels[0];
    const double* in1 = channels[numChannels >= 2 ? 1 : 0];
    double* lo[2] = { bandBuffers[low].getWritePointer (0), bandBuffers[low].getWritePointer (1) };
    double* md[2] = { bandBuffers[mid].getWritePointer (0), bandBuffers[mid].getWritePointer (1) };
    double* hi[2] = { bandBuffers[high].getWritePointer (0), bandBuffers[high].getWritePointer (1) };

    for (int i = 0; i < numSamples; ++i)
    {
        double bandsL[3], bandsR[3];
        splitSample (in0[i], in1[i], bandsL, bandsR);
        lo[0][i] = bandsL[low];
        lo[1][i] = bandsR[low];
        md[0][i] = bandsL[mid];
        md[1][i] = bandsR[mid];
        hi[0][i] = bandsL[high];
        hi[1][i] = bandsR[high];
    }
}

void MultibandSplitter::combineBuffers (double** channels, int numChannels, int numSamples) noexcept
{
    numSamples = std::min (numSamples, bandBuffers[low].getNumSamples());
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        juce::FloatVectorOperations::copy (channels[c], bandBuffers[low].getReadPointer (c), numSamples);
        juce::FloatVectorOperations::add (channels[c], bandBuffers[mid].getReadPointer (c), numSamples);
        juce::FloatVectorOperations::add (channels[c], bandBuffers[high].getReadPointer (c), numSamples);
    }
}

void MultibandAlign::initialize (double sampleRate, int, int)
{
    allPassLo.initialize (sampleRate);
    allPassHi.initialize (sampleRate);
}

void MultibandAlign::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) {
        allPassLo.process (l, r);
        allPassHi.process (l, r);
    });
}
