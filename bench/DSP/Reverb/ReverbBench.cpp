#include "DSP/Reverb/BPBReverb.h"
#include "DSP/Reverb/HallVerb.h"
#include "DSP/Reverb/ReverbFDN8.h"
#include "support/BenchHelpers.h"

#include <memory>
#include <string>

using namespace benchsupport;

namespace
{
constexpr double decayPercent = 50.0;
constexpr double tailSeconds = 30.0;

// The three engines as the Space module sets them up, at half their decay range and the default
// size. The audio unit base has no virtual destructor, so the engines are owned by their own type.
struct Engines
{
    Engines()
    {
        hall.setDampHi (7500.0);
        hall.setDetuneDepth (5.0);
        hall.setDetuneSpeed (0.25);
        hall.time = decayPercent;
        hall.needsUpdate = true;
        plate.setLength (decayPercent);
        spring.decayMs = 5000.0 * decayPercent / 100.0;
        spring.needsUpdate = true;
    }

    MixableEffectBase& get (int which)
    {
        return which == 0 ? static_cast<MixableEffectBase&> (hall)
                          : which == 1 ? static_cast<MixableEffectBase&> (plate) : spring;
    }

    Pelbo::HallVerb<2, 4, 2> hall;
    Pelbo::ReverbFDN8 plate;
    BPBReverb spring;
};

// Busy: programme material on every block, so the tail is always full. Decayed: one impulse,
// then 30 s of silence before the measured blocks, which keep running on silence; a tail left in
// subnormal numbers would show here.
void runReverb (benchmark::State& state)
{
    const int which = (int) state.range (0);
    const bool decayed = state.range (1) != 0;
    static const char* const names[] = { "Hall", "Plate", "Spring" };
    state.SetLabel (std::string (names[which]) + (decayed ? " tail 30 s after an impulse" : " busy tail"));

    auto engines = std::make_unique<Engines>();
    auto& engine = engines->get (which);
    engine.prepare (sampleRate, 2, blockSize);

    StereoBlock block;
    if (decayed)
    {
        block.buffer.clear();
        block.original.clear();
        block.buffer.setSample (0, 0, 1.0);
        block.buffer.setSample (1, 0, 1.0);
        runUntimed (engine, block, (int) (tailSeconds * sampleRate / blockSize));
    }
    measureBlockProcess (state, engine, block);
}
} // namespace

BENCHMARK (runReverb)->Name ("BM_ReverbEngine")->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } });
