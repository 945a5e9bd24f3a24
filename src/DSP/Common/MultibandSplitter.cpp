#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/StereoBiquadLanes.h"

void AllPassFirstOrderStereo::recompute() noexcept
{
    const double a = VazirEru::FilterIIR::firstOrderAllPassCoefficient (freq, sampleRate);
    coeffs = { 1.0, a, 0.0, a, 1.0, 0.0 };
}

MultibandSplitter::MultibandSplitter() = default;

namespace
{
// The first section of both channels of a Linkwitz-Riley filter, side by side.
VazirEru::FilterIIR::StereoBiquadLanes sectionLanes (FilterLWRStereo& f) noexcept
{
    return { f.section (0, 0).k, f.section (0, 0).s, f.section (1, 0).s };
}

// Each pair of a block through `first`, then `second`, both channels side by side; a one-channel
// block keeps its right side's result, as a pair loop over it does.
void runAllPassPair (AllPassFirstOrderStereo& first, AllPassFirstOrderStereo& second, double** channels,
                     int numChannels, int numSamples) noexcept
{
    using namespace VazirEru::FilterIIR;
    double* left = channels[0];
    double* right = channels[numChannels > 1 ? 1 : 0];
    StereoBiquadLanes a (first.getCoefficients(), first.memory (0), first.memory (1));
    StereoBiquadLanes b (second.getCoefficients(), second.memory (0), second.memory (1));
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d y = b.step (a.step (_mm_set_pd (right[i], left[i])));
        _mm_storel_pd (left + i, y);
        _mm_storeh_pd (right + i, y);
    }
}

// Half a second of input is kept while the split is bypassed: more than any crossover from 20 Hz
// up needs to forget where it started.
constexpr double keptSeconds = 0.5;
} // namespace

void MultibandSplitter::initialize (double sampleRate, int, int blockSize)
{
    for (auto* f : { &lpLo, &lpHi, &hpLo, &hpHi })
        f->initialize (sampleRate);
    for (auto* ap : { &apLowBand, &apAlignLo, &apAlignHi, &bypassLo, &bypassHi })
        ap->initialize (sampleRate);
    allocateBands (blockSize);

    rate = sampleRate;
    for (auto& k : kept)
        k.assign ((size_t) std::max (1, (int) (keptSeconds * sampleRate)), 0.0);
    keptWrite = 0;
    keptCount = 0;
    bypassingSplit = false;
    samplesSinceRetune = 0;
    updateSettleLength();
}

void MultibandSplitter::updateSettleLength() noexcept
{
    // The split's filters have double poles at exp (-2 pi f / rate): n r^n falls below 1e-15 within
    // 40 time constants.
    const double slowest = std::max (1.0, std::min (lpLo.getFreq(), lpHi.getFreq()));
    const double timeConstant = rate / (VazirEru::FilterIIR::twoPi * slowest);
    settleLength = (int) std::min ((double) kept[0].size(), std::ceil (40.0 * timeConstant) + 1.0);
}

bool MultibandSplitter::canBypassSplit() const noexcept
{
    return ! kept[0].empty() && (bypassingSplit || samplesSinceRetune >= settleLength);
}

void MultibandSplitter::bypassSplit (double** channels, int numChannels, int numSamples) noexcept
{
    if (! bypassingSplit)
    {
        // The split's sum is AP_hi (AP_lo (x)), with AP_lo (x) = LP_lo (x) - HP_lo (x): the pair
        // takes its memory from the split filters' last inputs and outputs.
        for (int c = 0; c < 2; ++c)
        {
            const auto& lowPassLo = lpLo.getSection (c, 0).s;
            const auto& highPassLo = hpLo.getSection (c, 0).s;
            const double alignedLo = lowPassLo.y1 - highPassLo.y1;
            const double sum = apLowBand.lastOutput (c) - lpHi.getSection (c, 0).s.y1 + hpHi.getSection (c, 0).s.y1;
            bypassLo.setMemory (c, lowPassLo.x1, alignedLo);
            bypassHi.setMemory (c, alignedLo, sum);
        }
        bypassingSplit = true;
        keptCount = 0;
    }

    // A one-channel block runs both sides on channel 0, as the split does, and keeps the left
    // result, as the recombination does.
    double* left = channels[0];
    double* right = channels[numChannels > 1 ? 1 : 0];
    const int capacity = (int) kept[0].size();
    double* keptL = kept[0].data();
    double* keptR = kept[1].data();
    int w = keptWrite;
    using namespace VazirEru::FilterIIR;
    StereoBiquadLanes lo (bypassLo.getCoefficients(), bypassLo.memory (0), bypassLo.memory (1));
    StereoBiquadLanes hi (bypassHi.getCoefficients(), bypassHi.memory (0), bypassHi.memory (1));
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        keptL[w] = l;
        keptR[w] = r;
        if (++w == capacity)
            w = 0;
        const __m128d y = hi.step (lo.step (_mm_set_pd (r, l)));
        _mm_storeh_pd (right + i, y);
        _mm_storel_pd (left + i, y);
    }
    keptWrite = w;
    keptCount += numSamples;
}

void MultibandSplitter::catchUpSplit() noexcept
{
    const int capacity = (int) kept[0].size();
    long long n = keptCount;
    if (n > settleLength)
    {
        // Too long ago to replay from where the split stopped: a start from silence this far back
        // has died away by now.
        for (auto* f : { &lpLo, &lpHi, &hpLo, &hpHi })
            f->reset();
        apLowBand.setMemory (0, 0.0, 0.0);
        apLowBand.setMemory (1, 0.0, 0.0);
        n = settleLength;
    }

    int r = (int) ((keptWrite - n) % capacity);
    if (r < 0)
        r += capacity;
    double bandsL[3], bandsR[3];
    for (long long i = 0; i < n; ++i)
    {
        splitSample (kept[0][(size_t) r], kept[1][(size_t) r], bandsL, bandsR);
        if (++r == capacity)
            r = 0;
    }
    keptCount = 0;
}

void MultibandSplitter::leaveBypass() noexcept
{
    catchUpSplit();
    bypassingSplit = false;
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
    // The split filters run up to now with the old crossover before they take the new one.
    if (bypassingSplit)
        leaveBypass();
    samplesSinceRetune = 0;
    bypassLo.setFreq (f);
    lpLo.setFreq (f);
    hpLo.setFreq (f);
    apAlignLo.setFreq (f);
    updateSettleLength();
}

void MultibandSplitter::setHiFreq (double f) noexcept
{
    if (bypassingSplit)
        leaveBypass();
    samplesSinceRetune = 0;
    bypassHi.setFreq (f);
    lpHi.setFreq (f);
    hpHi.setFreq (f);
    apLowBand.setFreq (f);
    apAlignHi.setFreq (f);
    updateSettleLength();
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

void MultibandSplitter::keepMidBand (double** channels, int numChannels, int numSamples) noexcept
{
    using namespace VazirEru::FilterIIR;
    if (lpHi.getOrder() != 0 || hpLo.getOrder() != 0)
    {
        forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) { keepMidBand (l, r); });
        return;
    }

    double* left = channels[0];
    double* right = channels[numChannels > 1 ? 1 : 0];
    auto highPassLo = sectionLanes (hpLo);
    auto lowPassHi = sectionLanes (lpHi);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d midBand = negated (lowPassHi.step (highPassLo.step (_mm_set_pd (right[i], left[i]))));
        _mm_storel_pd (left + i, midBand);
        _mm_storeh_pd (right + i, midBand);
    }
}

void MultibandSplitter::align (double& left, double& right) noexcept
{
    apAlignLo.process (left, right);
    apAlignHi.process (left, right);
}

void MultibandSplitter::processBuffer (double** channels, int numChannels, int numSamples)
{
    runAllPassPair (apAlignLo, apAlignHi, channels, numChannels, numSamples);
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

    using namespace VazirEru::FilterIIR;
    if (lpLo.getOrder() != 0 || lpHi.getOrder() != 0 || hpLo.getOrder() != 0 || hpHi.getOrder() != 0)
    {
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
        return;
    }

    // The split of splitSample, both channels side by side.
    auto lowPassLo = sectionLanes (lpLo);
    auto lowPassHi = sectionLanes (lpHi);
    auto highPassLo = sectionLanes (hpLo);
    auto highPassHi = sectionLanes (hpHi);
    StereoBiquadLanes lowBandAllPass (apLowBand.getCoefficients(), apLowBand.memory (0), apLowBand.memory (1));

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d x = _mm_set_pd (in1[i], in0[i]);
        const __m128d lowBand = lowBandAllPass.step (lowPassLo.step (x));
        const __m128d highOfLow = highPassLo.step (x);
        const __m128d midBand = negated (lowPassHi.step (highOfLow));
        const __m128d highBand = highPassHi.step (highOfLow);
        _mm_storel_pd (lo[0] + i, lowBand);
        _mm_storeh_pd (lo[1] + i, lowBand);
        _mm_storel_pd (md[0] + i, midBand);
        _mm_storeh_pd (md[1] + i, midBand);
        _mm_storel_pd (hi[0] + i, highBand);
        _mm_storeh_pd (hi[1] + i, highBand);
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
    runAllPassPair (allPassLo, allPassHi, channels, numChannels, numSamples);
}
