#include "PluginProcessor/PluginProcessor.h"

#include "DSP/Dirt/DirtDspEffect.h"
#include "DSP/Format/FormatDspEffect.h"

// The value callbacks: each runs inside ParameterManager::update, on the audio thread or in
// prepareToPlay, with the parameter's plain value. They capture only the processor and plain
// numbers, and allocate nothing and lock nothing when they run.

namespace
{
using Type = PelboDspEffect::Type;

// How one module names the parameters every module has.
struct ModuleIds
{
    Type type;
    const char* prefix;
    const char* loFreqId;
    const char* outputId;
};

const ModuleIds moduleIds[] {
    { Type::Format, "format", "format_lofreq", "format_output" },
    { Type::Dirt, "dirt", "dirt", "dirt_output" },
    { Type::IR, "ir", "ir_lofreq", "reamp_output" },
    { Type::Width, "width", "width_lofreq", "width_output" },
    { Type::Space, "space", "space_lofreq", "space_output" },
};

bool isOn (float value) noexcept
{
    return value >= 0.5f;
}
} // namespace

ParameterTable::Callback QuarvoAudioProcessor::makeParameterCallback (const juce::String& id)
{
    for (const auto& ids : moduleIds)
    {
        const Type type = ids.type;
        const auto t = (size_t) type;
        const juce::String prefix = juce::String (ids.prefix) + "_";

        // The dry path carries the phase of exactly those crossovers whose module is on.
        if (id == prefix + "power")
            return [this, type, t] (float v)
            {
                const bool on = isOn (v);
                getModule (type).setIsPowered (on);
                moduleAligns[t].setIsPowered (on);
                if (type == Type::IR)
                    bassThroughAlign.setIsPowered (on);
                if (type == Type::Width)
                    bassMonoAlign.setIsPowered (on);
            };
        if (id == prefix + "mix")
            return [this, type] (float v) { getModule (type).setMix ((double) v); };
        if (id == prefix + "main_intensity")
            return [this, type] (float v) { getModule (type).setMainIntensity ((double) v); };

        const char* bandSuffixes[] = { "band_intensity_lo", "band_intensity_mid", "band_intensity_hi" };
        const char* makeupSuffixes[] = { "makeup_lo", "makeup_mid", "makeup_hi" };
        for (int band = 0; band < PelboDspEffect::numBands; ++band)
        {
            if (id == prefix + bandSuffixes[band])
                return [this, type, band] (float v) { getModule (type).setBandIntensity ((double) v, band); };
            if (id == prefix + makeupSuffixes[band])
                return [this, type, band] (float v) { getModule (type).setMakeup ((double) v, band); };
        }

        if (id == prefix + "mode")
            return [this, type] (float v) { getModule (type).setMode ((int) v); };
        if (id == prefix + "multi")
            return [this, type, t] (float v)
            {
                auto& module = getModule (type);
                module.setIsMulti (isOn (v));
                moduleAligns[t].setIsPowered (module.getIsPowered());
            };
        if (id == ids.outputId)
            return [this, type] (float v) { getModule (type).setOutputGain ((double) v); };
        if (id == ids.loFreqId)
            return [this, type, t] (float v)
            {
                getModule (type).setLoFreq ((double) v);
                moduleAligns[t].setLoFreq ((double) v);
            };
        if (id == prefix + "hifreq")
            return [this, type, t] (float v)
            {
                getModule (type).setHiFreq ((double) v);
                moduleAligns[t].setHiFreq ((double) v);
            };
        if (id == prefix + "tone")
            return [this, type] (float v) { getModule (type).setTone ((double) v); };
    }

    // The Format and Dirt modules' own controls reach all four mode units.
    if (id == "format_noise")
        return [this] (float v)
        {
            if (auto* format = dynamic_cast<FormatDspEffect*> (&getModule (Type::Format)))
                format->setNoise ((double) v);
        };
    if (id == "format_smooth")
        return [this] (float v)
        {
            if (auto* format = dynamic_cast<FormatDspEffect*> (&getModule (Type::Format)))
                format->setSmoothing ((double) v);
        };
    if (id == "dirt_smooth")
        return [this] (float v)
        {
            if (auto* dirt = dynamic_cast<DirtDspEffect*> (&getModule (Type::Dirt)))
                dirt->setSmoothing ((double) v);
        };
    if (id == "dirt_dynamics")
        return [this] (float v)
        {
            if (auto* dirt = dynamic_cast<DirtDspEffect*> (&getModule (Type::Dirt)))
                dirt->setDynamics ((double) v);
        };

    // The master section. The gain link is not wired yet: each gain follows its own parameter.
    if (id == "master_input")
        return [this] (float v)
        {
            lastInputGainDb = (double) v;
            inputGain.setGainDecibels (lastInputGainDb * powerFactor());
        };
    if (id == "master_output")
        return [this] (float v)
        {
            lastOutputGainDb = (double) v;
            outputGain.setGainDecibels (lastOutputGainDb * powerFactor());
        };
    if (id == "master_locut")
        return [this] (float v) { masterCutSplitter.setLoFreq ((double) v); };
    if (id == "master_hicut")
        return [this] (float v) { masterCutSplitter.setHiFreq ((double) v); };
    if (id == "master_drywetmix")
        return [this] (float v) { setMix ((double) v); };
    if (id == "master_smooth")
        return [this] (float v) { dynamicSmoother.setIsPowered (v > 0.5f); };
    if (id == "master_safety")
        return [this] (float v) { safetyLimiter.setIsPowered (v > 0.5f); };
    if (id == "master_bypass")
        return [this] (float v)
        {
            masterBypass = v > 0.5f;
            setIsPowered (! masterBypass && ! hostBypass);
        };
    if (id == "host_bypass")
        return [this] (float v)
        {
            hostBypass = v > 0.5f;
            setIsPowered (! masterBypass && ! hostBypass);
        };

    // Not acting on the sound yet: the modules' own controls of ReAmp, Width and Space, and the
    // gain link.
    return {};
}
