#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/ReAmp/AgeFilter.h"

// The ReAmp module's mode unit, one per band and one for the full band: the age stage. The mode
// does not reach it (the mode picks the speakers); the module's age ("ReAmp Age") does.
class MultiIR : public MixableEffectBase
{
public:
    // Age in percent, 0..100, with a = percent / 100: the age filter's mix 100 * a^0.3 %; high-pass
    // 20 + 380 a Hz, low-pass 20000 - 16000 a Hz; above 60 % crackle and dropouts grow to a
    // threshold of 0.35481334 and a chance of 3.1622778e-5 per sample at 100 %.
    void setIntensity (double percent);

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    AgeFilter ageFilter;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
