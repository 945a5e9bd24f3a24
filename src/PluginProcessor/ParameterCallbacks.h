#pragma once

#include "PluginProcessor/PluginProcessor.h"

// Builds the value callbacks of the processor's parameters. Each builder returns an empty
// callback for an identifier that is not one of its own.
//
// A callback runs inside ParameterManager::update, on the audio thread or in prepareToPlay, with
// the parameter's plain value. It captures the processor and plain numbers only; when it runs it
// allocates nothing, makes no string and takes no lock of the program's own. The modules live in
// a fixed table by type, so a callback reaches its module by type wherever the module sits in
// the rack's order.
struct QuarvoAudioProcessor::ParameterCallbacks
{
    using Callback = ParameterTable::Callback;
    using Type = PelboDspEffect::Type;

    // What every module has: power, mix, intensities, mode, multiband switch and mode, output
    // gain, crossovers, band makeups and tone.
    static Callback common (QuarvoAudioProcessor& p, const juce::String& id);
    // "format_noise", "format_smooth", "dirt_smooth", "dirt_dynamics".
    static Callback formatAndDirt (QuarvoAudioProcessor& p, const juce::String& id);
    // "bass_mono", "width_balance".
    static Callback width (QuarvoAudioProcessor& p, const juce::String& id);
    // The ReAmp and Space modules' own controls (ReAmpSpaceCallbacks.cpp).
    static Callback reAmp (QuarvoAudioProcessor& p, const juce::String& id);
    static Callback space (QuarvoAudioProcessor& p, const juce::String& id);
    // The rack: master gains and their link, cuts, mix, smoother, limiter and the bypasses.
    static Callback master (QuarvoAudioProcessor& p, const juce::String& id);

    // Runs f on the module of this type, seen as its own class.
    template <typename ModuleClass, typename Function>
    static void withModule (QuarvoAudioProcessor& p, Type type, Function&& f)
    {
        if (auto* module = dynamic_cast<ModuleClass*> (&p.getModule (type)))
            f (*module);
    }

    // The low crossover of a module's bass split (ReAmp "ir_bass_sep", Width "bass_mono") and of
    // the dry-path alignment that matches it; the high sections stay as built.
    static void setBassSplit (MultibandSplitter* moduleSplitter, MultibandAlign& align, double hz) noexcept
    {
        if (moduleSplitter != nullptr)
            moduleSplitter->setLoFreq (hz);
        align.setLoFreq (hz);
    }

    // The master gain link: one gain moved to valueDb, the other one following while the link is
    // on.
    static void moveMasterGain (QuarvoAudioProcessor& p, bool movedIsInput, float valueDb);
};
