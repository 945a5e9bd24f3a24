#include "PluginProcessor/ParameterCallbacks.h"

#include "DSP/Dirt/DirtDspEffect.h"
#include "DSP/Format/FormatDspEffect.h"
#include "DSP/Width/WidthDspEffect.h"

#include <cmath>
#include <limits>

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

// The identifiers the gain link reads and writes while it runs, made once here so that the audio
// thread only copies them.
const juce::String inputGainId { "master_input" };
const juce::String outputGainId { "master_output" };
const juce::String gainLinkId { "master_gain_link" };

// A module's switches count from half way up; the rack's only above it.
bool moduleSwitchIsOn (float value) noexcept { return value >= 0.5f; }
bool rackSwitchIsOn (float value) noexcept { return value > 0.5f; }
} // namespace

//==============================================================================
ParameterTable::Callback QuarvoAudioProcessor::makeParameterCallback (const juce::String& id)
{
    using Callbacks = ParameterCallbacks;
    for (auto* build : { &Callbacks::common, &Callbacks::formatAndDirt, &Callbacks::width, &Callbacks::reAmp,
                         &Callbacks::space, &Callbacks::master })
        if (auto callback = build (*this, id))
            return callback;

    // Every parameter that acts on the sound is one of the above; the table gives the rest none.
    jassertfalse;
    return {};
}

//==============================================================================
ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::common (QuarvoAudioProcessor& p,
                                                                          const juce::String& id)
{
    for (const auto& ids : moduleIds)
    {
        const Type type = ids.type;
        auto& align = p.moduleAligns[(size_t) type];
        // The bass split of ReAmp and Width has an alignment of its own, switched with the module.
        MultibandAlign* bassAlign = type == Type::IR ? &p.bassThroughAlign
                                  : type == Type::Width ? &p.bassMonoAlign
                                                        : nullptr;
        const juce::String prefix = juce::String (ids.prefix) + "_";

        // The dry path carries the phase of exactly those crossovers whose module is on.
        if (id == prefix + "power")
            return [&p, type, &align, bassAlign] (float v)
            {
                const bool on = moduleSwitchIsOn (v);
                p.getModule (type).setIsPowered (on);
                align.setIsPowered (on);
                if (bassAlign != nullptr)
                    bassAlign->setIsPowered (on);
            };
        if (id == prefix + "mix")
            return [&p, type] (float v) { p.getModule (type).setMix ((double) v); };
        if (id == prefix + "main_intensity")
            return [&p, type] (float v) { p.getModule (type).setMainIntensity ((double) v); };

        const char* bandSuffixes[] = { "band_intensity_lo", "band_intensity_mid", "band_intensity_hi" };
        const char* makeupSuffixes[] = { "makeup_lo", "makeup_mid", "makeup_hi" };
        for (int band = 0; band < PelboDspEffect::numBands; ++band)
        {
            if (id == prefix + bandSuffixes[band])
                return [&p, type, band] (float v) { p.getModule (type).setBandIntensity ((double) v, band); };
            if (id == prefix + makeupSuffixes[band])
                return [&p, type, band] (float v) { p.getModule (type).setMakeup ((double) v, band); };
        }

        // A choice index; a fraction would be dropped.
        if (id == prefix + "mode")
            return [&p, type] (float v) { p.getModule (type).setMode ((int) v); };
        // The band alignment follows the module's own power, which a reorder may be fading.
        if (id == prefix + "multi")
            return [&p, type, &align] (float v)
            {
                auto& module = p.getModule (type);
                module.setIsMulti (moduleSwitchIsOn (v));
                align.setIsPowered (module.getIsPowered());
            };
        if (id == ids.outputId)
            return [&p, type] (float v) { p.getModule (type).setOutputGain ((double) v); };

        // Both the module's crossover and the dry path's matching all-pass; each filter holds its
        // frequency below Nyquist when it computes its coefficients, at any rate it is prepared
        // for later as well.
        if (id == ids.loFreqId)
            return [&p, type, &align] (float v)
            {
                p.getModule (type).setLoFreq ((double) v);
                align.setLoFreq ((double) v);
            };
        if (id == prefix + "hifreq")
            return [&p, type, &align] (float v)
            {
                p.getModule (type).setHiFreq ((double) v);
                align.setHiFreq ((double) v);
            };
        if (id == prefix + "tone")
            return [&p, type] (float v) { p.getModule (type).setTone ((double) v); };
    }

    return {};
}

//==============================================================================
// Each reaches all four mode units, whatever the module's mode and band switch, so a later
// switch finds the setting already in place.
ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::formatAndDirt (QuarvoAudioProcessor& p,
                                                                                 const juce::String& id)
{
    if (id == "format_noise")
        return [&p] (float v)
        {
            withModule<FormatDspEffect> (p, Type::Format, [v] (FormatDspEffect& format) { format.setNoise ((double) v); });
        };
    if (id == "format_smooth")
        return [&p] (float v)
        {
            withModule<FormatDspEffect> (p, Type::Format, [v] (FormatDspEffect& format) { format.setSmoothing ((double) v); });
        };
    if (id == "dirt_smooth")
        return [&p] (float v)
        {
            withModule<DirtDspEffect> (p, Type::Dirt, [v] (DirtDspEffect& dirt) { dirt.setSmoothing ((double) v); });
        };
    if (id == "dirt_dynamics")
        return [&p] (float v)
        {
            withModule<DirtDspEffect> (p, Type::Dirt, [v] (DirtDspEffect& dirt) { dirt.setDynamics ((double) v); });
        };

    return {};
}

//==============================================================================
ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::width (QuarvoAudioProcessor& p,
                                                                         const juce::String& id)
{
    // Below this frequency the Width module sums the bass to mono.
    if (id == "bass_mono")
        return [&p] (float v)
        {
            auto* width = dynamic_cast<WidthDspEffect*> (&p.getModule (Type::Width));
            setBassSplit (width != nullptr ? &width->bassSplitter : nullptr, p.bassMonoAlign, (double) v);
        };
    if (id == "width_balance")
        return [&p] (float v)
        {
            withModule<WidthDspEffect> (p, Type::Width, [v] (WidthDspEffect& width) { width.balancePanner.setPanPct ((double) v); });
        };

    return {};
}

//==============================================================================
namespace
{
// Rule of both master gains: unity while the rack is bypassed, silence at -100 dB and below. An
// unchanged target leaves a ramp in progress alone.
void setMasterGain (juce::dsp::Gain<double>& gain, double dB, bool rackBypassed) noexcept
{
    gain.setGainDecibels (rackBypassed ? 0.0 : dB);
}
} // namespace

void QuarvoAudioProcessor::ParameterCallbacks::moveMasterGain (QuarvoAudioProcessor& p, bool movedIsInput, float valueDb)
{
    auto& manager = p.parameterManager;
    const bool bypassed = p.masterBypass || p.hostBypass;

    auto& movedGain = movedIsInput ? p.inputGain : p.outputGain;
    auto& movedDb = movedIsInput ? p.lastInputGainDb : p.lastOutputGainDb;
    auto& partnerGain = movedIsInput ? p.outputGain : p.inputGain;
    auto& partnerDb = movedIsInput ? p.lastOutputGainDb : p.lastInputGainDb;
    const auto& partnerId = movedIsInput ? outputGainId : inputGainId;
    // The offset is input minus output: a move of the input widens it, one of the output narrows it.
    const double side = movedIsInput ? 1.0 : -1.0;

    // The offset follows every move, linked or not, so that it keeps the spacing the link would
    // have kept even where the partner was held at the end of its range.
    const double step = movedDb - (double) valueDb;
    movedDb = (double) valueDb;
    p.gainLinkOffsetDb -= side * 2.0 * step;
    setMasterGain (movedGain, movedDb, bypassed);

    // After a state restore the offset is taken from the restored gains, and the partner stays as
    // restored rather than mirroring a move that was never made.
    const bool justRestored = p.stateJustRestored.load();
    if (justRestored)
        p.gainLinkOffsetDb = (double) manager.getValue (inputGainId) - (double) manager.getValue (outputGainId);

    if (! rackSwitchIsOn (manager.getValue (gainLinkId)))
        return;

    partnerDb = (double) manager.getValue (partnerId);
    if (justRestored)
        p.stateJustRestored.exchange (false);
    else if (auto* partner = manager.getParam (partnerId))
        partnerDb = (double) partner->getNormalisableRange().snapToLegalValue ((float) (movedDb - side * p.gainLinkOffsetDb));

    // The audio path takes the partner's gain at once. Its host parameter is moved where the
    // framework's listeners may take their locks: at once on the message thread outside the audio
    // callback, otherwise from the message thread's next poll, so that the audio callback takes
    // no lock.
    setMasterGain (partnerGain, partnerDb, bypassed);
    p.postLinkedGain (! movedIsInput, partnerDb);
}

void QuarvoAudioProcessor::postLinkedGain (bool isInput, double gainDb) noexcept
{
    (isInput ? linkedInputToWrite : linkedOutputToWrite).store ((float) gainDb);
    linkedGainMark.raise();
    if (! inAudioCallback && linkedGainMark.isOnMessageThread())
        linkedGainMark.applyIfRaised();
}

template <typename Function>
void QuarvoAudioProcessor::takeLinkedGains (Function&& f)
{
    for (auto* pending : { &linkedInputToWrite, &linkedOutputToWrite })
    {
        const auto gainDb = pending->exchange (std::numeric_limits<float>::quiet_NaN());
        if (! std::isnan (gainDb))
            f (pending == &linkedInputToWrite ? inputGainId : outputGainId, gainDb);
    }
}

void QuarvoAudioProcessor::writeLinkedGains()
{
    takeLinkedGains ([this] (const juce::String& id, float gainDb)
    {
        // The gain's own callback must not hear this move, or it would move its partner back; its
        // other listeners (the host, the editor's control) do.
        parameterManager.lockMetaParamCallbacks (id);
        parameterManager.setValue (id, gainDb, true);
        parameterManager.unlockMetaParamCallbacks (id);
    });
}

void QuarvoAudioProcessor::dropLinkedGains()
{
    // The sound already follows the dropped value: the gain's callback runs again at the next
    // block with whatever the parameter then holds, so the two agree even where the restore
    // leaves the parameter itself unchanged.
    takeLinkedGains ([this] (const juce::String& id, float gainDb) { parameterManager.parameterChanged (id, gainDb); });
}

ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::master (QuarvoAudioProcessor& p,
                                                                          const juce::String& id)
{
    if (id == "master_input")
        return [&p] (float v) { moveMasterGain (p, true, v); };
    if (id == "master_output")
        return [&p] (float v) { moveMasterGain (p, false, v); };
    // Switching the link on takes the current spacing; switching it off moves nothing.
    if (id == "master_gain_link")
        return [&p] (float v)
        {
            if (rackSwitchIsOn (v))
                p.gainLinkOffsetDb = (double) p.parameterManager.getValue (inputGainId)
                                     - (double) p.parameterManager.getValue (outputGainId);
        };

    // The cut frequencies are taken as they come, the low one even above the high one; the
    // splitter holds each below Nyquist.
    if (id == "master_locut")
        return [&p] (float v) { p.masterCutSplitter.setLoFreq ((double) v); };
    if (id == "master_hicut")
        return [&p] (float v) { p.masterCutSplitter.setHiFreq ((double) v); };
    if (id == "master_drywetmix")
        return [&p] (float v) { p.setMix ((double) v); };
    if (id == "master_smooth")
        return [&p] (float v) { p.dynamicSmoother.setIsPowered (rackSwitchIsOn (v)); };
    if (id == "master_safety")
        return [&p] (float v) { p.safetyLimiter.setIsPowered (rackSwitchIsOn (v)); };
    // Either bypass switches the rack off, and with it both master gains to unity.
    if (id == "master_bypass")
        return [&p] (float v)
        {
            p.masterBypass = rackSwitchIsOn (v);
            p.setIsPowered (! p.masterBypass && ! p.hostBypass);
        };
    if (id == "host_bypass")
        return [&p] (float v)
        {
            p.hostBypass = rackSwitchIsOn (v);
            p.setIsPowered (! p.masterBypass && ! p.hostBypass);
        };

    return {};
}
