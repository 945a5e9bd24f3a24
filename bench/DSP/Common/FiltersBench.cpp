/*
 * Times four building blocks on a stereo block: a biquad and a pair of delay lines driven one
 * sample at a time, a crossover that splits into bands and recombines, and a tone filter run
 * through the shared block helper. Each benchmark ends with reportCorePercent.
 */
#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/Delay.h"
#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/ToneFilter.h"
#include "support/BenchHelpers.h"

using namespace benchsupport;

static void BM_BiquadStereo (benchmark::State& state)
{
    BiquadRBJ filter (VazirEru::FilterIIR::lowPass, 5000.0, 0.7, 0.0, sampleRate);
    StereoBlock block;
    for (auto _ : state)
    {
        double* l = block.channels()[0];
        double* r = block.channels()[1];
        for (int i = 0; i < blockSize; ++i)
            filter.process (l[i], r[i]);
        // Keeps the compiler from dropping the writes into the block.
        benchmark::ClobberMemory();
    }
    reportCorePercent (state);
}
BENCHMARK (BM_BiquadStereo);

static void BM_CrossoverSplitAndCombine (benchmark::State& state)
{
    MultibandSplitter splitter;
    splitter.prepare (sampleRate, 2, 4096);
    splitter.setLoFreq (200.0);
    splitter.setHiFreq (2000.0);
    StereoBlock block;
    for (auto _ : state)
    {
        // The band callback does nothing, so only the split and the recombination are timed.
        splitter.processInBands (block.channels(), 2, blockSize, [] (juce::AudioBuffer<double>*, int) {});
        benchmark::ClobberMemory();
    }
    reportCorePercent (state);
}
BENCHMARK (BM_CrossoverSplitAndCombine);

// The unit base's cost around a cheap wet path: dry copy, gains and mix at a partial mix.
static void BM_ToneFilterHalfMix (benchmark::State& state)
{
    ToneFilter tone;
    tone.prepare (sampleRate, 2, 4096);
    tone.setTone (40.0);
    tone.setMix (50.0);
    StereoBlock block;
    measureBlockProcess (state, tone, block);
}
BENCHMARK (BM_ToneFilterHalfMix);

static void BM_DelayLineStereo (benchmark::State& state)
{
    Delay<250> left, right;
    // Both channels get the same settings, so left and right cost the same.
    for (auto* d : { &left, &right })
    {
        d->setDelayMs (12.3);
        d->setFeedback (0.3);
        d->init (sampleRate);
    }
    StereoBlock block;
    for (auto _ : state)
    {
        double* l = block.channels()[0];
        double* r = block.channels()[1];
        for (int i = 0; i < blockSize; ++i)
        {
            left.process (l[i]);
            right.process (r[i]);
        }
        // Copies the original back into the block, so each iteration feeds the lines the same
        // input rather than their own output.
        block.restore();
    }
    reportCorePercent (state);
}
BENCHMARK (BM_DelayLineStereo);
