#pragma once

#include "DSP/Common/BlockSlices.h"
#include "DSP/Common/FilterLWRStereo.h"
#include "DSP/Common/MixableEffectBase.h"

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
    // The dry-path phase match of one pair.
    void align (double& left, double& right) noexcept;

    int getBandCapacity() const noexcept { return bandCapacity; }

    // Split, band processing and recombination of a block of any length, in slices that fit the
    // band buffers; the one way to run a block through the bands, so none loses its tail.
    // processBands (juce::AudioBuffer<double>* bands, int numSamples) runs the units of the three
    // bands on the current slice.
    template <typename BandProcessor>
    void processInBands (double** channels, int numChannels, int numSamples,
                         BandProcessor&& processBands)
    {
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
