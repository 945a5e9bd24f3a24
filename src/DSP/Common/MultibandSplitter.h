#pragma once

#include "DSP/Common/BlockSlices.h"
#include "DSP/Common/FilterLWRStereo.h"
#include "DSP/Common/MixableEffectBase.h"

#include <vector>

// Stereo first-order all-pass; one per crossover on the dry path and on the low band.
class AllPassFirstOrderStereo
{
public:
    explicit AllPassFirstOrderStereo (double frequency = 1000.0) : freq (frequency) { recompute(); }

    // Stores the rate, clears both channels and recomputes.
    void initialize (double rate) noexcept
    {
        sampleRate = rate;
        state[0].reset();
        state[1].reset();
        recompute();
    }

    // Keeps the memory so frequency moves stay continuous.
    void setFreq (double f) noexcept
    {
        freq = f;
        recompute();
    }

    double processSample (int channel, double x) noexcept
    {
        return state[channel].step<false> (coeffs, x);
    }

    void process (double& left, double& right) noexcept
    {
        left = processSample (0, left);
        right = processSample (1, right);
    }

    double getFreq() const noexcept { return freq; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getCoefficient() const noexcept { return coeffs.b0; }

    // For block loops that run the two channels side by side.
    const VazirEru::FilterIIR::BiquadCoefficients& getCoefficients() const noexcept { return coeffs; }
    VazirEru::FilterIIR::BiquadState& memory (int channel) noexcept { return state[channel]; }

    // The memory of one channel: its last input and its last output.
    double lastInput (int channel) const noexcept { return state[channel].x1; }
    double lastOutput (int channel) const noexcept { return state[channel].y1; }
    void setMemory (int channel, double input, double output) noexcept
    {
        state[channel].reset();
        state[channel].x1 = input;
        state[channel].y1 = output;
    }

private:
    void recompute() noexcept;

    double sampleRate = 44100.0;
    double freq;
    VazirEru::FilterIIR::BiquadCoefficients coeffs;
    VazirEru::FilterIIR::BiquadState state[2];
};

// Splits a stereo signal into low, mid and high bands at two crossovers so that the three bands
// always sum to the input through the two crossovers' all-passes. As a unit, its wet path is that
// same all-pass pair, which its module runs on the dry signal to keep wet and dry in phase.
class MultibandSplitter : public MixableEffectBase
{
public:
    enum Band
    {
        low = 0,
        mid = 1,
        high = 2
    };

    MultibandSplitter();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void setLoFreq (double f) noexcept;
    void setHiFreq (double f) noexcept;
    double getLoFreq() const noexcept { return lpLo.getFreq(); }
    double getHiFreq() const noexcept { return lpHi.getFreq(); }

    // Splits one pair; each output array takes low, mid, high.
    void splitSample (double left, double right, double* outLeft, double* outRight) noexcept;
    // Replaces the pair with its mid band, as splitSample gives it, without computing the other
    // two: a band-pass between the crossovers.
    void keepMidBand (double& left, double& right) noexcept;
    // The same on every pair of a block, both channels side by side; a one-channel block keeps
    // the result of its right side, as a pair loop over it does.
    void keepMidBand (double** channels, int numChannels, int numSamples) noexcept;
    // The dry-path phase match of one pair.
    void align (double& left, double& right) noexcept;

    int getBandCapacity() const noexcept { return bandCapacity; }
    // Whether the last block ran the all-pass pair in place of the split (see processInBands).
    bool isBypassingSplit() const noexcept { return bypassingSplit; }

    // Split, band processing and recombination of a block of any length, in slices that fit the
    // band buffers; the one way to run a block through the bands, so none loses its tail.
    // processBands (juce::AudioBuffer<double>* bands, int numSamples) runs the units of the three
    // bands on the current slice.
    //
    // bandsIdle tells that the band processing leaves every band as it is (all its units settled
    // off): the split and recombination is then the crossovers' all-pass pair, which runs instead
    // while the input is kept, so that the split filters are brought up to date (replayed) before
    // the bands are needed again. processBands is not called then.
    template <typename BandProcessor>
    void processInBands (double** channels, int numChannels, int numSamples,
                         BandProcessor&& processBands, bool bandsIdle = false)
    {
        if (bandsIdle && canBypassSplit())
        {
            bypassSplit (channels, numChannels, numSamples);
            return;
        }
        if (bypassingSplit)
            leaveBypass();

        samplesSinceRetune += numSamples;
        forEachSlice (channels, numChannels, numSamples, bandCapacity > 0 ? bandCapacity : numSamples,
                      [this, &processBands] (double** slice, int usedChannels, int n)
                      {
                          splitSignal (slice, usedChannels, n);
                          processBands (bandBuffers, n);
                          combineBuffers (slice, usedChannels, n);
                      });
    }

    // A bass split of a block of any length: moves its low band into `lowBand` (two channels of at
    // least numSamples) and leaves the mid and high bands, recombined, in the block.
    void takeOutLowBand (double** channels, int numChannels, int numSamples, juce::AudioBuffer<double>& lowBand);

protected:
    // Sizes the band buffers for blockSize samples as well; splitSignal never allocates.
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void allocateBands (int capacity);

    // The bypass of the split: allowed once the split filters have run long enough since the last
    // crossover change for their memories to hold no trace of the former coefficients, so that
    // the all-pass pair takes over (and hands back) without a seam.
    bool canBypassSplit() const noexcept;
    void bypassSplit (double** channels, int numChannels, int numSamples) noexcept;
    // Brings the split filters up to date with the input kept while bypassing; the bypass goes on.
    void catchUpSplit() noexcept;
    void leaveBypass() noexcept;
    // Samples after which a start from silence has died away in the split filters (to below
    // 1e-15 of the signal): the slowest of their poles, at the lower crossover, sets it.
    void updateSettleLength() noexcept;
    // Fills the band buffers from the block, which stays unchanged. Takes at most
    // getBandCapacity() samples.
    void splitSignal (double** channels, int numChannels, int numSamples) noexcept;
    // Overwrites each block channel with the sum of the three bands.
    void combineBuffers (double** channels, int numChannels, int numSamples) noexcept;

    juce::AudioBuffer<double> bandBuffers[3];

    FilterLWRStereo lpLo { VazirEru::FilterIIR::lrLowPass, 200.0 };
    FilterLWRStereo lpHi { VazirEru::FilterIIR::lrLowPass, 2000.0 };
    FilterLWRStereo hpLo { VazirEru::FilterIIR::lrHighPass, 200.0 };
    FilterLWRStereo hpHi { VazirEru::FilterIIR::lrHighPass, 2000.0 };
    AllPassFirstOrderStereo apLowBand { 2000.0 };
    AllPassFirstOrderStereo apAlignLo { 200.0 };
    AllPassFirstOrderStereo apAlignHi { 2000.0 };
    int bandCapacity = 0;

    // The bypass's own all-pass pair, with the split's phase, and the input kept meanwhile.
    AllPassFirstOrderStereo bypassLo { 200.0 };
    AllPassFirstOrderStereo bypassHi { 2000.0 };
    std::vector<double> kept[2];
    int keptWrite = 0;
    long long keptCount = 0;
    bool bypassingSplit = false;
    long long samplesSinceRetune = 0;
    int settleLength = 1;
    double rate = 44100.0;
};

// The splitter's phase alignment as a unit of its own, for dry paths that need no split.
class MultibandAlign : public MixableEffectBase
{
public:
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void setLoFreq (double f) noexcept { allPassLo.setFreq (f); }
    void setHiFreq (double f) noexcept { allPassHi.setFreq (f); }

    AllPassFirstOrderStereo allPassLo { 200.0 };
    AllPassFirstOrderStereo allPassHi { 2000.0 };

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
