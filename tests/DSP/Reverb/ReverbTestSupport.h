#pragma once

#include "DSP/Reverb/BPBReverb.h"
#include "DSP/Reverb/HallVerb.h"
#include "DSP/Reverb/ReverbFDN8.h"
#include "support/AudioTestHelpers.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reverbtest
{
// Counts the subnormal numbers among what an engine stores: each float in its own precision (a
// subnormal float is a normal double).
struct SubnormalCount
{
    void add (float v) { count += std::fpclassify (v) == FP_SUBNORMAL ? 1 : 0; }
    void add (double v) { count += std::fpclassify (v) == FP_SUBNORMAL ? 1 : 0; }
    void add (const std::vector<float>& values)
    {
        for (float v : values)
            add (v);
    }
    void add (const FirstOrderFilter& f)
    {
        add (f.x1);
        add (f.y1);
    }
    template <size_t N>
    void add (const FirstOrderFilterBank<N>& bank)
    {
        for (size_t k = 0; k < N; ++k)
        {
            add (bank.x1[k]);
            add (bank.y1[k]);
        }
    }
    int count = 0;
};

// One reverb engine with the settings the Space module gives it, driven by a decay and a size in
// percent as the module's time and size controls drive it.
struct Engine
{
    virtual ~Engine() = default;
    virtual MixableEffectBase& unit() = 0;
    virtual void setDecay (double percent) = 0;
    virtual void setSize (double percent) = 0;
    // Every buffer and filter state the engine's tail lives in.
    virtual void countSubnormals (SubnormalCount& c) const = 0;
};

struct Hall : Engine
{
    Hall()
    {
        hall.setDampHi (7500.0);
        hall.setDetuneDepth (5.0);
        hall.setDetuneSpeed (0.25);
    }
    MixableEffectBase& unit() override { return hall; }
    void setDecay (double percent) override { hall.time = percent; hall.needsUpdate = true; }
    void setSize (double percent) override { hall.size = percent; hall.needsUpdate = true; }
    void countSubnormals (SubnormalCount& c) const override
    {
        c.add (hall.allPasses.buffer);
        c.add (hall.lines.buffer);
        c.add (hall.damping);
        c.add (hall.lowCut);
        c.add (hall.feedback[0]);
        c.add (hall.feedback[1]);
    }
    Pelbo::HallVerb<2, 4, 2> hall;
};

// The hall as a ReAmp microphone uses it: the engine's own defaults with damping at 20 kHz, which
// lies past Nyquist at 22.05 and 32 kHz.
struct MicrophoneHall : Hall
{
    MicrophoneHall()
    {
        hall.setDampHi (20000.0);
        hall.setDetuneDepth (0.0);
        hall.setDetuneSpeed (1.0);
    }
};

struct Plate : Engine
{
    MixableEffectBase& unit() override { return plate; }
    void setDecay (double percent) override { plate.setLength (percent); }
    void setSize (double percent) override { plate.setRoomSize (percent); }
    void countSubnormals (SubnormalCount& c) const override
    {
        for (size_t k = 0; k < 8; ++k)
        {
            c.add (plate.linesL[k].buffer);
            c.add (plate.linesR[k].buffer);
            c.add (plate.detunes[k].buffer);
        }
        for (const auto* bank : { &plate.dampHiL, &plate.dampHiR, &plate.dampLoL, &plate.dampLoR })
            c.add (*bank);
    }
    Pelbo::ReverbFDN8 plate;
};

struct Spring : Engine
{
    MixableEffectBase& unit() override { return spring; }
    void setDecay (double percent) override { spring.decayMs = 5000.0 * percent / 100.0; spring.needsUpdate = true; }
    void setSize (double percent) override
    {
        spring.roomScale = VazirEru::ReverbAlgo::sizeScale (percent);
        spring.needsUpdate = true;
    }
    void countSubnormals (SubnormalCount& c) const override
    {
        for (size_t i = 0; i < BPBReverb::numCombs; ++i)
        {
            c.add (spring.combs[i].line.buffer);
            c.add (spring.combs[i].lowCut);
            c.add (spring.combs[i].highCut);
            c.add (spring.detunes[i].buffer);
        }
        for (const auto* chain : { &spring.dispersionL, &spring.dispersionR })
            for (const auto& stage : *chain)
                for (int h = 0; h < StretchedAllPass::stretch; ++h)
                {
                    c.add (stage.xHistory[h]);
                    c.add (stage.yHistory[h]);
                }
        for (const auto* biquad : { &spring.highPass, &spring.lowPass })
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& st = biquad->getState (ch);
                for (double v : { st.x1, st.x2, st.y1, st.y2 })
                    c.add (v);
            }
        for (const auto& d : spring.diffusers)
        {
            c.add (d.line.buffer);
            c.add (d.damping);
            c.add (d.detune.buffer);
        }
    }
    BPBReverb spring;
};

struct EngineKind
{
    std::string name;
    std::function<std::unique_ptr<Engine>()> make;
};

template <typename E>
EngineKind kind (const char* name)
{
    return { name, [] { return std::unique_ptr<Engine> (new E()); } };
}

inline std::vector<EngineKind> allEngines()
{
    return { kind<Hall> ("Hall"), kind<MicrophoneHall> ("Microphone hall"), kind<Plate> ("Plate"),
             kind<Spring> ("Spring") };
}

// Runs 4096 samples of noise through the prepared unit, so that every line and filter of it holds
// signal.
inline void fillWithNoise (MixableEffectBase& unit)
{
    testsupport::Block block (4096);
    block.fillNoise (0.5);
    testsupport::runInChunks (unit, block);
}

// The engine's stereo response to a unit impulse on the given channels at sample 0.
inline testsupport::Block impulseResponse (MixableEffectBase& unit, int numSamples, bool left = true,
                                           bool right = true)
{
    testsupport::Block block (numSamples);
    block.channel (0)[0] = left ? 1.0 : 0.0;
    block.channel (1)[0] = right ? 1.0 : 0.0;
    testsupport::runInChunks (unit, block);
    return block;
}

// First sample whose magnitude exceeds `threshold`, or -1.
inline int firstArrival (const double* x, int n, double threshold = 0.0)
{
    for (int i = 0; i < n; ++i)
        if (std::abs (x[i]) > threshold)
            return i;
    return -1;
}

// Time in seconds for the response's energy decay curve (backward-integrated energy of both
// channels) to fall from -5 dB to -65 dB: the 60 dB fall of the tail. -1 when it never does.
inline double fallTimeSeconds (testsupport::Block& ir, double sampleRate)
{
    const int n = ir.numSamples();
    std::vector<double> remaining ((size_t) n + 1, 0.0);
    for (int i = n - 1; i >= 0; --i)
    {
        const double l = ir.channel (0)[i], r = ir.channel (1)[i];
        remaining[(size_t) i] = remaining[(size_t) i + 1] + l * l + r * r;
    }
    const double total = remaining[0];
    if (total <= 0.0)
        return -1.0;
    auto timeAt = [&] (double db) {
        const double level = total * std::pow (10.0, db / 10.0);
        for (int i = 0; i < n; ++i)
            if (remaining[(size_t) i] < level)
                return i / sampleRate;
        return -1.0;
    };
    const double start = timeAt (-5.0), end = timeAt (-65.0);
    return start < 0.0 || end < 0.0 ? -1.0 : end - start;
}
} // namespace reverbtest
