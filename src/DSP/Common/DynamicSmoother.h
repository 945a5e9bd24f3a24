#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/FilterLWR.h"
#include "DSP/dsp_core/PeakFollowerWithHold.h"

// The rack's smoothing stage: tames harsh high frequencies. A steep high-pass detector measures
// the content above 1 kHz; its envelope (square root of the level, instant attack, 10 ms hold,
// 250 ms release) turns a 1 kHz high shelf down by up to |depthDb| on the unfiltered signal.
class DynamicSmoother : public MixableEffectBase
{
public:
    DynamicSmoother();

    // Per sample; a one-channel block is detected and shelved as its own pair.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    double depthDb = -13.0;  // shelf gain at full envelope
    VazirEru::FilterIIR::FilterLWRStaticStereo detector { VazirEru::FilterIIR::lrHighPass, 1000.0, 3 };
    VazirEru::FilterIIR::BiquadRBJ shelf { VazirEru::FilterIIR::highShelf, 1000.0, 0.5, 0.0, 44100.0 };
    VazirEru::Smoothing::PeakFollowerWithHold follower { 44100.0, 0.0, 250.0, 10.0 };

private:
    static constexpr int detectedPairs = 64;
    // The envelope and shelf of one sample pair, given its detector output.
    void shapePair (double& left, double& right, double dL, double dR) noexcept;
    // shapePair on n pairs of the block from start, with their detector outputs in `detected`.
    void shapeChunk (double* left, double* right, int start, int n) noexcept;

    alignas (16) double detected[2 * detectedPairs] {};

protected:
    // Takes the rate: clears and recomputes both filters, recomputes the follower's ballistics
    // and hold length. The follower's value stays.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
