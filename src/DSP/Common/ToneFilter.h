#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"

// Tilt tone control of every module: opposite shelves around 635 Hz.
class ToneFilter : public MixableEffectBase
{
public:
    static constexpr double pivotHz = 635.0;
    static constexpr double shelfQ = 0.5;
    static constexpr double maxTiltDb = 12.0;

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // tone in -100..100: the high shelf takes +tone/100 * 12 dB, the low shelf the opposite.
    void setTone (double tone) noexcept;

    BiquadRBJ highShelf { VazirEru::FilterIIR::highShelf, pivotHz, shelfQ, 0.0, 44100.0 };
    BiquadRBJ lowShelf { VazirEru::FilterIIR::lowShelf, pivotHz, shelfQ, 0.0, 44100.0 };

private:
    bool isFlat() const noexcept;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
