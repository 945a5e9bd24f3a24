// The render table: the whole processor rendering a fixed stereo signal in a table of set-ups
// (every mode of every module in full band and in three bands, the rack at its defaults and in its
// worst case, size, mode, multiband and intensity changes mid-run, long tails), compared with the
// figures stored in RenderTable.txt. Every figure must match within 1e-7 of its render's peak, or
// within the one rounding step of the single-precision output at its own value (a change far
// below that can still round one output sample the other way); a render whose bits are unchanged
// is reported as identical.
//
// After a deliberate change of the sound, rewrite the stored figures with
//     QUARVO_WRITE_RENDER_TABLE=1 ./build/tests/QuarvoTests --gtest_filter='RenderTable*'

#include "DSP/Format/FormatDspEffect.h"
#include "DSP/ReAmp/IRDspEffect.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/PinkNoise.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Type = PelboDspEffect::Type;

constexpr double sampleRate = 48000.0;
constexpr int signalSamples = 36000;   // 0.75 s of programme
constexpr int renderSamples = 60000;   // then 0.5 s of silence, for the tails
constexpr int changeAt = 24064;        // the mid-run changes land on a 512-sample block boundary
constexpr int chunkSamples = 4096;     // the figures are taken per chunk

using Params = std::vector<std::pair<std::string, float>>;

struct RenderSetup
{
    std::string name;
    Params start;
    Params midRun;     // applied at changeAt
    int hostBlock = 512;
    // Of the render's peak. The speakers' convolutions run in single precision, so a render whose
    // partitioning of them may change is held to their own resolution instead.
    double tolerance = 1.0e-7;
};

// Stereo pink noise with a louder stretch that drives the dynamics and the limiter, then silence.
juce::AudioBuffer<float> makeSignal()
{
    juce::AudioBuffer<float> signal (2, renderSamples);
    signal.clear();
    testsupport::StereoPinkNoise noise (20240);
    for (int i = 0; i < signalSamples; ++i)
    {
        const double loud = (i >= 14400 && i < 21600) ? 2.8 : 1.0;
        const double fadeOut = std::min (1.0, (signalSamples - i) / 480.0);
        const auto [left, right] = noise.next();
        signal.setSample (0, i, (float) (loud * fadeOut * left));
        signal.setSample (1, i, (float) (loud * fadeOut * right));
    }
    return signal;
}

Params moduleOn (const std::string& prefix, int mode, bool multi, float intensity = 75.0f)
{
    return { { prefix + "_power", 1.0f }, { prefix + "_mode", (float) mode }, { prefix + "_multi", multi ? 1.0f : 0.0f },
             { prefix + "_main_intensity", intensity }, { prefix + "_mix", 100.0f },
             // Distinct bands, so a band that goes missing shows.
             { prefix + "_band_intensity_lo", 60.0f }, { prefix + "_band_intensity_hi", 90.0f },
             { prefix + "_makeup_mid", 2.0f } };
}

// The other modules' intensities stay at 0 (their defaults), so the module shows on its own.
Params join (Params a, const Params& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Every module in its heaviest mode at full intensity and mix, smoother and limiter on.
Params worstCase (bool multi)
{
    Params p { { "master_smooth", 1.0f }, { "master_safety", 1.0f }, { "ir_drive", 60.0f },
               { "ir_near_far_mix", 50.0f }, { "ir_far_dist", 60.0f }, { "space_size", 70.0f } };
    const std::pair<const char*, int> heaviest[] = { { "format", 2 }, { "dirt", 0 }, { "ir", 1 }, { "width", 2 }, { "space", 2 } };
    for (const auto& [prefix, mode] : heaviest)
        p = join (p, moduleOn (prefix, mode, multi, 100.0f));
    return p;
}

std::vector<RenderSetup> makeSetups()
{
    std::vector<RenderSetup> setups;
    setups.push_back ({ "defaults", {}, {} });
    setups.push_back ({ "defaults.tone", { { "format_tone", 40.0f }, { "space_tone", -30.0f } }, {} });

    const char* const prefixes[] = { "format", "dirt", "ir", "width", "space" };
    for (const char* prefix : prefixes)
        for (int mode = 0; mode < 4; ++mode)
            for (bool multi : { false, true })
                setups.push_back ({ std::string (prefix) + ".mode" + std::to_string (mode) + (multi ? ".bands" : ".full"),
                                    moduleOn (prefix, mode, multi), {} });

    setups.push_back ({ "worst.full", worstCase (false), {} });
    setups.push_back ({ "worst.bands", worstCase (true), {} });
    // Below 64 samples the speakers' partitioning does not follow the host block.
    constexpr double convolutionResolution = 2.0e-7;
    for (int block : { 1, 16 })
        setups.push_back ({ "worst.bands.block" + std::to_string (block), worstCase (true), {}, block, convolutionResolution });
    for (int block : { 64, 4096 })
        setups.push_back ({ "worst.bands.block" + std::to_string (block), worstCase (true), {}, block });
    setups.push_back ({ "worst.full.block16", worstCase (false), {}, 16, convolutionResolution });

    // Changes mid-run.
    setups.push_back ({ "space.plate.size", moduleOn ("space", 1, false), { { "space_size", 95.0f } } });
    setups.push_back ({ "space.spring.size.bands", moduleOn ("space", 2, true), { { "space_size", 10.0f } } });
    setups.push_back ({ "space.hall.size", moduleOn ("space", 0, false), { { "space_size", 100.0f } } });
    setups.push_back ({ "space.slap.size", moduleOn ("space", 3, false), { { "space_size", 90.0f } } });
    setups.push_back ({ "ir.size.small-large", moduleOn ("ir", 1, false), { { "ir_size", 2.0f } } });
    setups.push_back ({ "ir.size.off", moduleOn ("ir", 2, false), { { "ir_size", 0.0f } } });
    setups.push_back ({ "format.mode.change", moduleOn ("format", 0, false), { { "format_mode", 2.0f } } });
    setups.push_back ({ "dirt.mode.change", moduleOn ("dirt", 0, true), { { "dirt_mode", 3.0f } } });
    setups.push_back ({ "ir.mode.change", moduleOn ("ir", 0, false), { { "ir_mode", 3.0f } } });
    setups.push_back ({ "width.mode.change", moduleOn ("width", 0, false), { { "width_mode", 2.0f } } });
    setups.push_back ({ "space.mode.change", moduleOn ("space", 1, false), { { "space_mode", 2.0f } } });
    setups.push_back ({ "dirt.bands.on", moduleOn ("dirt", 1, false), { { "dirt_multi", 1.0f } } });
    setups.push_back ({ "format.bands.off", moduleOn ("format", 3, true), { { "format_multi", 0.0f } } });
    setups.push_back ({ "width.bands.on.after.crossover",
                        join (moduleOn ("width", 1, false), { { "width_lofreq", 300.0f } }),
                        { { "width_lofreq", 150.0f }, { "width_hifreq", 4000.0f }, { "width_multi", 1.0f } } });
    setups.push_back ({ "dirt.tube.drive.up", moduleOn ("dirt", 0, false, 0.0f), { { "dirt_main_intensity", 80.0f } } });
    setups.push_back ({ "dirt.tape.drive.down", moduleOn ("dirt", 1, true), { { "dirt_main_intensity", 0.0f } } });
    setups.push_back ({ "format.tone.up", moduleOn ("format", 0, false, 30.0f), { { "format_tone", 60.0f } } });
    setups.push_back ({ "space.off.tail", moduleOn ("space", 0, false, 90.0f), { { "space_power", 0.0f } } });
    setups.push_back ({ "ir.room.raised",
                        join (moduleOn ("ir", 2, false), { { "ir_far_dist", 80.0f } }),
                        { { "ir_near_far_mix", 100.0f } } });
    setups.push_back ({ "master.limiter", { { "master_input", 12.0f }, { "master_smooth", 1.0f } }, { { "master_safety", 0.0f } } });
    setups.push_back ({ "master.cuts.mix", { { "master_locut", 150.0f }, { "master_hicut", 6000.0f }, { "master_drywetmix", 60.0f } },
                        { { "master_bypass", 1.0f } } });
    return setups;
}

void setAll (QuarvoAudioProcessor& processor, const Params& params)
{
    for (const auto& [id, value] : params)
        processor.getParameterManager().setValue (id, value, true);
}

bool changesSpeakers (const Params& params)
{
    return std::any_of (params.begin(), params.end(), [] (const auto& p) { return p.first == "ir_mode"; });
}

// The noise and crackle generators start from fixed values, so a render is the same on every run.
void startGeneratorsFixed (QuarvoAudioProcessor& processor)
{
    juce::int64 start = 1;
    if (auto* format = dynamic_cast<FormatDspEffect*> (&processor.getModule (Type::Format)))
        format->forEachModeUnit ([&start] (MultiFormat& unit)
                                 {
                                     unit.bitcrusher.noise.random.setSeed (start++);
                                     unit.mpegComb.noise.random.setSeed (start++);
                                     unit.transientFlattener.crusher.noise.random.setSeed (start++);
                                     for (int c = 0; c < 2; ++c)
                                     {
                                         unit.sampleAndHold[c].noise.random.setSeed (start++);
                                         unit.transientFlattener.sampleAndHold[c].noise.random.setSeed (start++);
                                     }
                                 });
    if (auto* reamp = dynamic_cast<IRDspEffect*> (&processor.getModule (Type::IR)))
        reamp->forEachModeUnit ([&start] (MultiIR& unit) { unit.ageFilter.random.setSeed (start++); });
}

// The speakers load in the background, on the ReAmp module's one loader thread, in the order
// asked: once a probe's response queued after theirs is ready, theirs are too, and the next block
// takes them as a block after a pause would.
void waitForSpeakerLoad (QuarvoAudioProcessor& processor)
{
    auto& reamp = dynamic_cast<IRDspEffect&> (processor.getModule (Type::IR));
    juce::dsp::Convolution probe (*reamp.irMixer.loader);
    probe.prepare ({ sampleRate, 64, 1 });
    juce::AudioBuffer<float> block (1, 64);
    juce::dsp::AudioBlock<float> audio (block);
    const int before = probe.getCurrentIRSize();

    juce::AudioBuffer<float> response (1, 8);
    response.clear();
    response.setSample (0, 0, 1.0f);
    probe.loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::no,
                               juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    // A generous bound, for a loader that never answers.
    for (int waited = 0; probe.getCurrentIRSize() == before && waited < 120000; waited += 5)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        probe.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }
    ASSERT_NE (probe.getCurrentIRSize(), before) << "the speaker loader did not answer";
}

juce::AudioBuffer<float> render (const RenderSetup& setup, const juce::AudioBuffer<float>& signal)
{
    QuarvoAudioProcessor processor;
    setAll (processor, setup.start);
    processor.prepareToPlay (sampleRate, setup.hostBlock);
    startGeneratorsFixed (processor);

    juce::AudioBuffer<float> out (signal);
    juce::MidiBuffer midi;
    bool changed = setup.midRun.empty();

    for (int start = 0; start < renderSamples; start += setup.hostBlock)
    {
        if (! changed && start >= changeAt)
        {
            // The callbacks run as the block's own parameter update would run them.
            setAll (processor, setup.midRun);
            processor.getParameterManager().update();
            if (changesSpeakers (setup.midRun))
                waitForSpeakerLoad (processor);
            changed = true;
        }

        const int n = std::min (setup.hostBlock, renderSamples - start);
        float* channels[2] = { out.getWritePointer (0, start), out.getWritePointer (1, start) };
        juce::AudioBuffer<float> block (channels, 2, n);
        testsupport::RealtimeGuard guard;
        processor.processBlock (block, midi);
    }
    return out;
}

//==============================================================================
struct Figures
{
    std::uint64_t hash = 0;
    double peak = 0.0;
    std::vector<double> values; // per chunk, per channel: min, max, mean, rms, first sample
};

Figures figuresOf (const juce::AudioBuffer<float>& render)
{
    Figures f;
    std::uint64_t hash = 1469598103934665603ull;
    for (int c = 0; c < 2; ++c)
    {
        const float* x = render.getReadPointer (c);
        for (int i = 0; i < render.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
            f.peak = std::max (f.peak, (double) std::abs (x[i]));
        }
    }
    f.hash = hash;

    for (int start = 0; start < render.getNumSamples(); start += chunkSamples)
    {
        const int n = std::min (chunkSamples, render.getNumSamples() - start);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = render.getReadPointer (c, start);
            double lo = x[0], hi = x[0], sum = 0.0, squares = 0.0;
            for (int i = 0; i < n; ++i)
            {
                lo = std::min (lo, (double) x[i]);
                hi = std::max (hi, (double) x[i]);
                sum += x[i];
                squares += (double) x[i] * x[i];
            }
            f.values.insert (f.values.end(), { lo, hi, sum / n, std::sqrt (squares / n), (double) x[0] });
        }
    }
    return f;
}

const juce::File tableFile { QUARVO_RENDER_TABLE };

std::map<std::string, Figures> readTable()
{
    std::map<std::string, Figures> table;
    std::istringstream lines (tableFile.loadFileAsString().toStdString());
    std::string line;
    while (std::getline (lines, line))
    {
        std::istringstream fields (line);
        std::string name;
        Figures f;
        if (! (fields >> name >> std::hex >> f.hash >> std::dec >> f.peak))
            continue;
        for (double v; fields >> v;)
            f.values.push_back (v);
        table[name] = f;
    }
    return table;
}

void writeTable (const std::vector<std::pair<std::string, Figures>>& rows)
{
    std::ostringstream out;
    out.precision (17);
    for (const auto& [name, f] : rows)
    {
        out << name << ' ' << std::hex << f.hash << std::dec << ' ' << f.peak;
        for (double v : f.values)
            out << ' ' << v;
        out << '\n';
    }
    ASSERT_TRUE (tableFile.replaceWithText (out.str()));
}

class RenderTable : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (RenderTable, EveryRenderMatchesItsStoredFigures)
{
    const auto signal = makeSignal();
    const bool rewrite = std::getenv ("QUARVO_WRITE_RENDER_TABLE") != nullptr;
    const auto stored = rewrite ? std::map<std::string, Figures>() : readTable();
    std::vector<std::pair<std::string, Figures>> rows;
    int identical = 0;

    for (const auto& setup : makeSetups())
    {
        const auto figures = figuresOf (render (setup, signal));
        rows.emplace_back (setup.name, figures);
        if (rewrite)
            continue;

        SCOPED_TRACE (setup.name);
        const auto found = stored.find (setup.name);
        ASSERT_NE (found, stored.end()) << "no stored figures";
        const auto& expected = found->second;
        if (figures.hash == expected.hash)
        {
            ++identical;
            continue;
        }

        ASSERT_EQ (figures.values.size(), expected.values.size());
        // The largest difference beyond the output's own rounding step, relative to the peak.
        auto excess = [&expected] (double value, double reference)
        {
            const double step = std::nextafter ((float) std::abs (reference), INFINITY) - std::abs ((float) reference);
            return std::abs (value - reference) <= step ? 0.0 : std::abs (value - reference) / expected.peak;
        };
        double worst = excess (figures.peak, expected.peak);
        for (size_t i = 0; i < figures.values.size(); ++i)
            worst = std::max (worst, excess (figures.values[i], expected.values[i]));
        EXPECT_LE (worst, setup.tolerance) << "differs by " << worst << " of its peak";
        std::cout << "[ render   ] " << setup.name << " differs in its bits, by " << worst
                  << " of its peak beyond the output's rounding\n";
    }

    if (rewrite)
        writeTable (rows);
    else
        std::cout << "[ render   ] " << identical << " of " << rows.size() << " renders bit-identical\n";
}

TEST_F (RenderTable, RendersAreRepeatable)
{
    // The stored figures are only worth comparing if a render is the same on every run.
    const auto signal = makeSignal();
    const RenderSetup repeated[] = { { "worst.bands", worstCase (true), {} },
                               { "ir.mode.change", moduleOn ("ir", 0, false), { { "ir_mode", 3.0f } } } };
    for (const auto& setup : repeated)
        EXPECT_EQ (figuresOf (render (setup, signal)).hash, figuresOf (render (setup, signal)).hash) << setup.name;
}
