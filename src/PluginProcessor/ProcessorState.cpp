#include "PluginProcessor/PluginProcessor.h"

#include "PRM/StateStreamValidator.h"
#include "PluginProcessor/FrequencyRanges.h"
#include "PluginProcessor/ModuleOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace
{
using Type = PelboDspEffect::Type;

const juce::Identifier parameterChildType { "PARAM" };
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };

// Each module's two crossover parameters, by module type.
struct CrossoverPair
{
    const char* lowId;
    const char* highId;
};

const CrossoverPair crossoverPairs[] {
    { "format_lofreq", "format_hifreq" },
    { "dirt", "dirt_hifreq" },
    { "ir_lofreq", "ir_hifreq" },
    { "width_lofreq", "width_hifreq" },
    { "space_lofreq", "space_hifreq" },
};

// Every parameter of one module, in the order a reset sets them (and so the order in which
// their callbacks then run).
const std::vector<const char*> moduleParameterIds[] {
    { "format_power", "format_advanced", "format_main_intensity", "format_mix", "format_mode", "format_multi",
      "format_output", "format_lofreq", "format_hifreq", "format_makeup_lo", "format_makeup_mid", "format_makeup_hi",
      "format_band_intensity_lo", "format_band_intensity_mid", "format_band_intensity_hi", "format_multiband_mode",
      "format_tone", "format_smooth", "format_noise" },
    { "dirt_power", "dirt_advanced", "dirt_main_intensity", "dirt_mix", "dirt_mode", "dirt_multi", "dirt_output",
      "dirt", "dirt_hifreq", "dirt_makeup_lo", "dirt_makeup_mid", "dirt_makeup_hi", "dirt_band_intensity_lo",
      "dirt_band_intensity_mid", "dirt_band_intensity_hi", "dirt_multiband_mode", "dirt_tone", "dirt_dynamics",
      "dirt_smooth" },
    { "ir_power", "ir_advanced", "ir_main_intensity", "ir_mix", "ir_mode", "ir_multi", "reamp_output", "ir_show_mic",
      "ir_lofreq", "ir_hifreq", "ir_makeup_lo", "ir_makeup_mid", "ir_makeup_hi", "ir_band_intensity_lo",
      "ir_band_intensity_mid", "ir_band_intensity_hi", "ir_multiband_mode", "ir_tone", "ir_size", "ir_drive",
      "ir_near_dist", "ir_far_dist", "ir_near_far_mix", "ir_bass_sep" },
    { "width_power", "width_advanced", "width_mix", "width_main_intensity", "width_mode", "width_multi",
      "width_output", "width_lofreq", "width_hifreq", "width_makeup_lo", "width_makeup_mid", "width_makeup_hi",
      "width_band_intensity_lo", "width_band_intensity_mid", "width_band_intensity_hi", "width_multiband_mode",
      "width_tone", "bass_mono", "width_balance" },
    { "space_power", "space_advanced", "space_main_intensity", "space_mix", "space_mode", "space_multi",
      "space_output", "space_lofreq", "space_hifreq", "space_makeup_lo", "space_makeup_mid", "space_makeup_hi",
      "space_band_intensity_lo", "space_band_intensity_mid", "space_band_intensity_hi", "space_multiband_mode",
      "space_tone", "space_predelay", "space_size", "space_stereo", "space_duck", "space_lowpass", "space_highpass" },
};

bool isNumber (const juce::var& value) noexcept
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

// Sets the restoring flag for one restore and puts back what it was, also when the restore ends
// by an exception.
class RestoringStateFlag
{
public:
    explicit RestoringStateFlag (std::atomic<bool>& f) : flag (f), previous (f.exchange (true)) {}
    ~RestoringStateFlag() { flag = previous; }

    RestoringStateFlag (const RestoringStateFlag&) = delete;
    RestoringStateFlag& operator= (const RestoringStateFlag&) = delete;

private:
    std::atomic<bool>& flag;
    const bool previous;
};

// Stored values pass a log mapping on their way into a parameter, so a pair that keeps the rule
// exactly may come back a hair inside it; that is no reason to move it.
constexpr float ruleTolerance = 1.0e-4f;
} // namespace

//==============================================================================
// Bulk changes set parameters one at a time in an order of the framework's choosing; while this
// is held the crossover snap does not bend one partner by the other's outgoing value. When the
// outermost hold ends, a pair that breaks the rule is moved into it once, while the snap is still
// off, so what the sliders and the host show is what the audio gets.
class QuarvoAudioProcessor::CrossoverHold
{
public:
    explicit CrossoverHold (QuarvoAudioProcessor& p) : processor (p) { processor.parameterManager.beginBulkChange(); }

    ~CrossoverHold()
    {
        if (processor.parameterManager.getBulkChangeDepth() == 1)
            processor.applyCrossoverPartnerRule();

        processor.parameterManager.endBulkChange();
    }

    CrossoverHold (const CrossoverHold&) = delete;
    CrossoverHold& operator= (const CrossoverHold&) = delete;

private:
    QuarvoAudioProcessor& processor;
};

void QuarvoAudioProcessor::applyCrossoverPartnerRule()
{
    using namespace FrequencyRanges;
    constexpr float lowestLow = crossoverStart * minBandRatio;
    constexpr float highestHigh = crossoverEnd / minBandRatio;

    for (const auto& pair : crossoverPairs)
    {
        const float low = parameterManager.getValue (pair.lowId);
        const float high = parameterManager.getValue (pair.highId);

        const bool keepsRule = low >= lowestLow * (1.0f - ruleTolerance)
                               && high <= highestHigh * (1.0f + ruleTolerance)
                               && high >= low * minBandRatio * (1.0f - ruleTolerance);
        if (keepsRule)
            continue;

        // The high crossover keeps its place as far as its own bounds allow; the low one then
        // takes the nearest place below it, as its snap would.
        const float newHigh = juce::jlimit (lowestLow * minBandRatio, highestHigh, high);
        const float newLow = juce::jlimit (lowestLow, newHigh / minBandRatio, low);

        parameterManager.setValue (pair.lowId, newLow, true);
        parameterManager.setValue (pair.highId, newHigh, true);
    }
}

//==============================================================================
bool QuarvoAudioProcessor::sanitiseIncomingState (juce::ValueTree& tree) const
{
    if (! tree.hasType (juce::Identifier (stateType)))
        return false;

    const auto order = ModuleOrder::fromVar (tree[processorOrderId]);
    if (! order.has_value())
        return false;

    // Stored as plain ints, whatever number form the bytes used. The tree would take an array
    // that compares equal as no change, so the old value goes first.
    const auto* stored = tree[processorOrderId].getArray();
    if (! std::all_of (stored->begin(), stored->end(), [] (const juce::var& v) { return v.isInt(); }))
    {
        tree.removeProperty (processorOrderId, nullptr);
        tree.setProperty (processorOrderId, ModuleOrder::toVar (*order), nullptr);
    }

    juce::StringArray seenIds;
    juce::Array<juce::ValueTree> keptChildren;
    bool seenCurrentPreset = false;

    for (auto child : tree)
    {
        // The framework binds every top-level child that has an "id" to that parameter, whatever
        // its type, so only a "PARAM" may carry one (the reader left none on the current preset),
        // and only after the checks below: a child of a type this processor never writes is
        // dropped, and the children kept have none of their own.
        child.removeAllChildren (nullptr);

        if (child.hasType (PresetManager::CurrPresetTreeId))
        {
            if (! std::exchange (seenCurrentPreset, true))
                keptChildren.add (child);

            continue;
        }

        if (! child.hasType (parameterChildType))
            continue;

        const auto id = child[parameterIdProperty];
        auto* parameter = id.isString() ? parameterManager.getParam (id.toString()) : nullptr;

        // An id this processor does not have, or has met already, would only be written back.
        if (parameter == nullptr || seenIds.contains (id.toString()))
            continue;

        seenIds.add (id.toString());
        keptChildren.add (child);

        if (! child.hasProperty (parameterValueProperty))
            continue; // the framework gives such a parameter its default

        const auto& value = child[parameterValueProperty];
        if (! isNumber (value))
            return false;

        const double number = value;
        if (! std::isfinite (number))
            return false;

        const auto& range = parameter->getNormalisableRange();
        const double clamped = juce::jlimit ((double) range.start, (double) range.end, number);
        if (clamped != number)
            child.setProperty (parameterValueProperty, clamped, nullptr);
    }

    // Removed all at once (from the end) and the kept ones put back: as with properties, many
    // thousands of strays must not cost time in the square of their number.
    if (keptChildren.size() != tree.getNumChildren())
    {
        tree.removeAllChildren (nullptr);
        for (auto& child : keptChildren)
            tree.appendChild (child, nullptr);
    }

    return true;
}

bool QuarvoAudioProcessor::applyState (const void* data, int sizeInBytes)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    auto* apvts = parameterManager.getAPVTS();
    if (apvts == nullptr || data == nullptr || sizeInBytes <= 0)
        return false;

    // Outside bytes (the wrapper's settings, a state file the user picked, a preset): the
    // framework's reader trusts every count in them, so it only sees bytes ours has walked.
    // Only what this processor writes into each kind of tree of its state is read in: stray
    // properties, any number of them, neither cost time nor travel on into later saves.
    const auto isStateProperty = [this] (const char* treeType, const char* name)
    {
        const juce::StringRef type (treeType), property (name);

        if (stateType == type)
            return processorOrderId == property || hasChangedId == property;

        if (parameterChildType == type)
            return parameterIdProperty == property || parameterValueProperty == property;

        if (PresetManager::CurrPresetTreeId == type)
            return PresetManager::CurrPresetFileId == property || PresetManager::CurrPresetCatId == property;

        return false;
    };

    auto tree = StateStreamValidator::read (data, (size_t) sizeInBytes, isStateProperty);
    if (! sanitiseIncomingState (tree))
        return false;

    stateJustRestored = true;
    const RestoringStateFlag restoring (isRestoringState);
    // A partner gain the link moved before belongs to the state being replaced.
    dropLinkedGains();

    {
        const CrossoverHold hold (*this);
        // Every listener of the state hears that it was replaced: the parameters take their
        // values, this processor posts the new order, the preset library finds its preset.
        apvts->replaceState (tree);
    }

    auto state = apvts->state;
    state.setProperty (hasChangedId, (bool) state[hasChangedId], nullptr);
    return true;
}

//==============================================================================
void QuarvoAudioProcessor::resetModuleParamsToDefault (Type type)
{
    const int index = (int) type;
    if (index < 0 || index >= numModules)
    {
        jassertfalse;
        return;
    }

    const CrossoverHold hold (*this);
    for (const auto* id : moduleParameterIds[index])
        parameterManager.resetParamToDefault (id);
}
