#include "PluginProcessor/PluginProcessor.h"
#include "support/BenchHelpers.h"
#include "support/PinkNoise.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace benchsupport;

// The rack's benchmark table: the whole processor as a host runs it (processBlock on float audio
// at 48 kHz, parameter update included) on one second of stereo pink noise, fed block after block.
//
//   BM_Rack/defaults               the parameter table's defaults: every module on at intensity 0
//   BM_Rack/<module>.<mode>.<band> one module alone (the others off) in one mode at full
//                                  intensity and mix, full band or three bands
//   BM_Rack/worst.<band>           every module on in its heaviest mode as measured, at full
//                                  intensity and mix, smoother and limiter on
//   BM_Rack/worst.bands.block<N>   the same in three bands, for host blocks of N samples
//   BM_Rack/size.glide.<mode>      Space alone in three bands, its size moved every 2 s: about a
//                                  third of the blocks lie in its 0.64 s glide, so "p99/median"
//                                  and "max/median" show what a glide block costs over a settled one
//
// core% is the cost of one block as percent of one core (the block's time over its duration).
// Every row also times each of its blocks: "median us" is the median block, "max/median" the
// dearest block over the median and "p99/median" the 99th percentile over the median (timer
// noise and preemption on a shared machine show in "max/median" first).

namespace
{
constexpr int signalSeconds = 1;

juce::AudioBuffer<float> makePinkNoise()
{
    const int n = (int) sampleRate * signalSeconds;
    juce::AudioBuffer<float> signal (2, n);
    testsupport::StereoPinkNoise noise (99);
    for (int i = 0; i < n; ++i)
    {
        const auto [left, right] = noise.next();
        signal.setSample (0, i, (float) left);
        signal.setSample (1, i, (float) right);
    }
    return signal;
}

using Params = std::vector<std::pair<std::string, float>>;

const char* const modulePrefixes[] = { "format", "dirt", "ir", "width", "space" };
const char* const modeNames[5][4] = {
    { "degrade", "resample", "flatten", "washed" },
    { "tube", "tape", "rectify", "fuzz" },
    { "device", "cabinet", "monitors", "vintage" },
    { "haas", "midside", "detune", "mono" },
    { "hall", "plate", "spring", "slap" },
};

// The heaviest mode of each module, as BM_Rack/<module>.<mode>.bands measures them: Format
// "Flatten", Dirt "Tube", ReAmp "Cabinet" (its speaker responses are the longest), Width
// "Detune", Space "Plate" (the spring, run in SSE2 lanes a stretch at a time, now costs less).
constexpr int heaviestMode[5] = { 2, 0, 1, 2, 1 };

Params moduleAtFull (int module, int mode, bool bands)
{
    const std::string p = modulePrefixes[module];
    return { { p + "_power", 1.0f }, { p + "_mode", (float) mode }, { p + "_multi", bands ? 1.0f : 0.0f },
             { p + "_main_intensity", 100.0f }, { p + "_mix", 100.0f } };
}

// The ReAmp module's microphones and drive, and the Space size, where their controls make work.
const Params moduleExtras = { { "ir_drive", 60.0f }, { "ir_near_far_mix", 50.0f }, { "ir_far_dist", 60.0f },
                              { "space_size", 70.0f } };

Params worstCase (bool bands)
{
    Params p = moduleExtras;
    for (int m = 0; m < 5; ++m)
        for (auto& param : moduleAtFull (m, heaviestMode[m], bands))
            p.push_back (param);
    p.push_back ({ "master_smooth", 1.0f });
    p.push_back ({ "master_safety", 1.0f });
    return p;
}

Params moduleAlone (int module, int mode, bool bands)
{
    Params p = moduleExtras;
    for (int m = 0; m < 5; ++m)
        if (m != module)
            p.push_back ({ std::string (modulePrefixes[m]) + "_power", 0.0f });
    for (auto& param : moduleAtFull (module, mode, bands))
        p.push_back (param);
    return p;
}

struct Rack
{
    explicit Rack (int hostBlock) : blockSize (hostBlock), buffer (2, hostBlock) {}

    void set (const Params& params)
    {
        for (const auto& [id, value] : params)
            processor.getParameterManager().setValue (id, value, true);
    }

    void nextBlock()
    {
        if (position + blockSize > signal.getNumSamples())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, position, blockSize);
        position += blockSize;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Past every mode switch's fades, every power ramp and the first glides, with the tails full.
    void warmUp()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        const int blocks = (int) (2.0 * sampleRate) / blockSize;
        for (int i = 0; i < blocks; ++i)
            nextBlock();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    juce::MidiBuffer midi;
    int blockSize;
    juce::AudioBuffer<float> signal = makePinkNoise();
    juce::AudioBuffer<float> buffer;
    int position = 0;
};

// Times every block and reports the median and the dearest ones beside core%.
struct BlockTimes
{
    void reserve (size_t n) { times.reserve (n); }

    template <typename Fn>
    void time (Fn&& fn)
    {
        const auto start = std::chrono::steady_clock::now();
        fn();
        if (times.size() < times.capacity())
            times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }

    void report (benchmark::State& state)
    {
        if (times.empty())
            return;
        std::sort (times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double p99 = times[std::min (times.size() - 1, times.size() * 99 / 100)];
        state.counters["median us"] = median;
        state.counters["p99/median"] = p99 / median;
        state.counters["max/median"] = times.back() / median;
    }

    std::vector<double> times;
};

void runRack (benchmark::State& state, const Params& params, int hostBlock, const Params& alternate = {},
              int alternateEveryBlocks = 0)
{
    Rack rack (hostBlock);
    rack.set (params);
    rack.warmUp();

    BlockTimes times;
    times.reserve (1 << 20);
    long long block = 0;
    for (auto _ : state)
    {
        if (alternateEveryBlocks > 0 && block % alternateEveryBlocks == 0)
            rack.set ((block / alternateEveryBlocks) % 2 == 0 ? alternate : params);
        times.time ([&rack] { rack.nextBlock(); });
        ++block;
    }
    reportCorePercent (state, hostBlock);
    times.report (state);
}

void registerTable()
{
    // QUARVO_BENCH_BLOCKS=N runs every row once for exactly N blocks after its warm-up, so that
    // instruction counts (valgrind --tool=callgrind) of two runs with different N give the cost of
    // a settled block by their difference.
    const char* blocksVariable = std::getenv ("QUARVO_BENCH_BLOCKS");
    const int fixedBlocks = blocksVariable != nullptr ? std::atoi (blocksVariable) : 0;

    auto add = [fixedBlocks] (const std::string& name, Params params, int hostBlock = blockSize, Params alternate = {},
                   int every = 0)
    {
        auto* row = benchmark::RegisterBenchmark (("BM_Rack/" + name).c_str(),
                                                  [=] (benchmark::State& state) { runRack (state, params, hostBlock, alternate, every); });
        if (fixedBlocks > 0)
            row->Iterations (fixedBlocks);
    };

    add ("defaults", {});
    for (int m = 0; m < 5; ++m)
        for (int mode = 0; mode < 4; ++mode)
            for (bool bands : { false, true })
                add (std::string (modulePrefixes[m]) + "." + modeNames[m][mode] + (bands ? ".bands" : ".full"),
                     moduleAlone (m, mode, bands));
    add ("worst.full", worstCase (false));
    add ("worst.bands", worstCase (true));
    for (int block : { 1, 16, 64, 512 })
        add ("worst.bands.block" + std::to_string (block), worstCase (true), block);
    for (int block : { 1, 16, 64 })
        add ("defaults.block" + std::to_string (block), {}, block);

    // 2 s between size moves at 512-sample blocks.
    for (int mode : { 1, 2 })
    {
        auto glide = moduleAlone (4, mode, true);
        auto moved = glide;
        moved.push_back ({ "space_size", 20.0f });
        add (std::string ("size.glide.") + modeNames[4][mode], glide, blockSize, moved, 188);
    }
}

const bool registered = (registerTable(), true);
} // namespace
