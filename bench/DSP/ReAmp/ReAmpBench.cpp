#include "DSP/ReAmp/IRDspEffect.h"
#include "support/BenchHelpers.h"

#include <memory>
#include <string>

using namespace benchsupport;

namespace
{
// The ReAmp module in one mode, full band or in three bands, with one speaker heard, drive 60 %,
// age 70 % and both microphones in use (close at 40 %, room at 60 %, half and half): every stage
// runs, and only the chosen speaker's convolution. The responses are in place once the module is
// prepared.
void runReAmp (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const bool multi = state.range (1) != 0;
    const int size = (int) state.range (2);

    auto reamp = std::make_unique<IRDspEffect>();
    reamp->setIsMulti (multi);
    reamp->setMode (mode);
    reamp->setMainIntensity (70.0);
    for (int b = 0; b < 3; ++b)
        reamp->setBandIntensity (80.0, b);
    reamp->bassSplitter.setLoFreq (120.0);
    reamp->irMixer.smallGain.setGainLinear (size == 2 ? 0.0f : 1.0f);
    reamp->irMixer.largeGain.setGainLinear (size == 2 ? 1.0f : 0.0f);
    reamp->phoneDist.setIntensity (60.0);

    auto& mics = reamp->micMixer;
    mics.setNearDistance (40.0);
    mics.roomVerb.size = 40.0;
    mics.roomVerb.time = 13.4;
    mics.roomVerb.needsUpdate = true;
    mics.roomVerb.setDampHi (1900.0);
    mics.micMix = 0.5;
    mics.roomLevel = 1.57;
    mics.roomGain.setGainLinear (mics.roomFactor * mics.roomLevel * mics.micMix);
    mics.closeGain.setGainLinear (1.0 - mics.micMix);

    reamp->prepare (sampleRate, 2, blockSize);

    static const char* const names[] = { "Device", "Cabinet", "Monitors", "Vintage" };
    state.SetLabel (std::string (names[mode]) + (size == 2 ? " large" : " small") + (multi ? " multiband" : " full band"));

    StereoBlock block;
    measureBlockProcess (state, *reamp, block);
}
} // namespace

BENCHMARK (runReAmp)->Name ("BM_ReAmpModule")->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 }, { 1, 2 } });
