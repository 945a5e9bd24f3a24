#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/dsp_core/ReverbMath.h"
#include "support/BenchHelpers.h"

#include <memory>
#include <string>

using namespace benchsupport;

namespace
{
// The Space module fully wet at half its time, at the default size and stereo, with ducking,
// predelay and both cuts at work, in one mode, full band or in three bands. After preparation
// only the mode's engine is awake in each working unit; the others cost their dry path.
void runSpace (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const bool multi = state.range (1) != 0;

    auto space = std::make_unique<SpaceDspEffect>();
    space->setIsMulti (multi);
    space->setMode (mode);
    space->setMainIntensity (50.0);
    for (int b = 0; b < 3; ++b)
        space->setBandIntensity (80.0, b);
    space->forEachModeUnit ([] (MultiVerb& unit) {
        unit.hall.size = 40.0;
        unit.plate.roomScale = unit.spring.roomScale = VazirEru::ReverbAlgo::sizeScale (40.0);
        unit.slap.setFeedback (0.495);
        unit.slap.setSpread (100.0);
    });
    space->ducker.thresholdDb = -24.0;
    space->preDelayMs = 20.0;
    space->highPass.setFreq (120.0);
    space->lowPass.setFreq (9000.0);
    space->prepare (sampleRate, 2, blockSize);

    static const char* const names[] = { "Hall", "Plate", "Spring", "Slap" };
    state.SetLabel (std::string (names[mode]) + (multi ? " three bands" : " full band"));

    StereoBlock block;
    // Past the mode switch's fades and the first glides, with the tails full.
    runUntimed (*space, block, 200);
    measureBlockProcess (state, *space, block);
}
} // namespace

BENCHMARK (runSpace)->Name ("BM_SpaceModule")->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });
