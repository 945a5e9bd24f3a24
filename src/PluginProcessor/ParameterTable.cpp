/*
 * Turns fixed tables into the host parameter records: one row template shared by the five modules,
 * the per-module differences, extra rows each placed after a named common row, and the rack rows
 * appended last. build walks the modules in type order and, for each one, emits the common rows in
 * CommonRow order, inserting matching extras after each row, then adds the rack rows. makeRecord
 * converts one row into a ParamData. Its range, choices, value text and callback come from the
 * row, from its flags and from a per-module Context that carries the manager, the callback factory
 * and the module's crossover and mode identifiers. moduleParameterId applies the same identifier
 * rules for callers outside the table.
 */
#include "PluginProcessor/ParameterTable.h"

#include "PluginProcessor/FrequencyRanges.h"
#include "PluginProcessor/ValueTexts.h"

#include <array>

namespace ParameterTable
{
namespace
{
using ParamData = ParameterManager::ParamData;
using Type = ParameterManager::ParamType;

// Selects which formatter installText puts on a record's floatToText or boolToText.
enum class Text
{
    Default, // the manager's own texts
    Percent,
    ModuleGain,
    MasterGain,
    OnOff,
    Crossover,
    Cut,
    Bass,
    Balance,
    CloseDistance,
    RoomDistance,
    CloseRoomMix,
    SpaceTime
};

// Selects how makeRange turns a Range into a NormalisableRange.
enum class Scale
{
    Linear,       // skew as given
    Centre,       // skew chosen so that the middle of the travel lands on the given value
    // Both crossover scales take their range from FrequencyRanges::makeCrossoverRange, fed the
    // module's low and high crossover ids, so the row's start, end and interval are not read.
    CrossoverLow,
    CrossoverHigh
};

// ModuleModes takes the module's four mode names from its Context; EffectOrGain always gives the
// two entries "Effect" and "Gain".
enum class Choices
{
    None,
    ModuleModes,
    EffectOrGain
};

// Bits combined with | and tested in makeRecord; InertCallback is checked before NoCallback, so a
// row carrying both gets the do-nothing callback.
enum Flags : unsigned
{
    NoFlags = 0,
    NotAutomatable = 1 << 0,
    Meta = 1 << 1,
    NoCallback = 1 << 2,    // editor-only switch
    InertCallback = 1 << 3, // the audio path ignores it
};

// For Linear, skewOrCentre is the skew handed straight to NormalisableRange; for Centre it is the
// value placed at mid-travel. The default {} spans 0..1 with no step and skew 1.
struct Range
{
    float start = 0.0f, end = 1.0f, interval = 0.0f, skewOrCentre = 1.0f;
    Scale scale = Scale::Linear;
};

struct Row
{
    // Set only when the row is a common row.
    const char* id;   // suffix after the module prefix for common rows, whole identifier otherwise
    const char* name; // word after the module word for common rows, whole name otherwise
    Type type;
    Range range;
    float defaultValue;
    const char* label;
    Text text;
    unsigned flags = NoFlags;
    Choices choices = Choices::None;
};

constexpr Range percentRange { 0.0f, 100.0f, 1.0f };
constexpr Range fineRange { 0.0f, 100.0f, 0.1f };
constexpr Range gainRange { -24.0f, 24.0f, 0.1f };
constexpr Range switchRange { 0.0f, 1.0f, 1.0f };
// 20 Hz to 20 kHz with 750 Hz at the middle of the travel, so half the control covers 20..750 Hz.
constexpr Range cutRange { 20.0f, 20000.0f, 0.001f, 750.0f, Scale::Centre };
// -100 to +12 dB with -18 dB at mid-travel.
constexpr Range masterGainRange { -100.0f, 12.0f, 0.1f, -18.0f, Scale::Centre };

// The rows every module has, in their order within the module.
enum CommonRow
{
    PowerRow,
    AdvancedRow,
    MixRow,
    MainIntensityRow,
    BandLoRow,
    BandMidRow,
    BandHiRow,
    ModeRow,
    MultiRow,
    OutputRow,
    LoFreqRow,
    HiFreqRow,
    MakeupLoRow,
    MakeupMidRow,
    MakeupHiRow,
    MultibandModeRow,
    ToneRow,
    // Sizes commonRows and bounds the loop in addModule. The switch in addModule and each Extra's
    // afterRow index by these values, so a new row must go into the enum and the table at the same
    // position.
    numCommonRows
};

// The main intensity row's empty name is replaced in addModule by the module word plus
// intensityWord, and the mix default 100 is replaced by the module's mixDefault.
const std::array<Row, numCommonRows> commonRows { {
    { "_power", "Power", Type::Bool, {}, 1.0f, "", Text::Default },
    { "_advanced", "Advanced", Type::Float, switchRange, 0.0f, "", Text::Default, NotAutomatable | NoCallback },
    { "_mix", "Mix", Type::Float, percentRange, 100.0f, "%", Text::Percent },
    { "_main_intensity", "", Type::Float, percentRange, 0.0f, "%", Text::Percent },
    { "_band_intensity_lo", "Band Intensity Low", Type::Float, percentRange, 100.0f, "%", Text::Percent },
    { "_band_intensity_mid", "Band Intensity Mid", Type::Float, percentRange, 100.0f, "%", Text::Percent },
    { "_band_intensity_hi", "Band Intensity High", Type::Float, percentRange, 100.0f, "%", Text::Percent },
    { "_mode", "Mode", Type::Choice, {}, 0.0f, "", Text::Default, NoFlags, Choices::ModuleModes },
    { "_multi", "Multiband", Type::Bool, {}, 0.0f, "", Text::OnOff },
    { "_output", "Output Gain", Type::Float, gainRange, 0.0f, "db", Text::ModuleGain },
    { "_lofreq", "Lo Freq", Type::Float, { 20.0f, 20000.0f, 0.0f, 1.0f, Scale::CrossoverLow }, 200.0f, "", Text::Crossover },
    { "_hifreq", "Hi Freq", Type::Float, { 20.0f, 20000.0f, 0.0f, 1.0f, Scale::CrossoverHigh }, 2000.0f, "", Text::Crossover },
    { "_makeup_lo", "Multiband Gain Low", Type::Float, gainRange, 0.0f, "db", Text::ModuleGain },
    { "_makeup_mid", "Multiband Gain Mid", Type::Float, gainRange, 0.0f, "db", Text::ModuleGain },
    { "_makeup_hi", "Multiband Gain High", Type::Float, gainRange, 0.0f, "db", Text::ModuleGain },
    { "_multiband_mode", "Multiband Mode", Type::Choice, {}, 0.0f, "", Text::Default, InertCallback, Choices::EffectOrGain },
    { "_tone", "Tone", Type::Float, { -100.0f, 100.0f, 1.0f }, 0.0f, "%", Text::Percent },
} };

// What differs between the modules' common rows.
struct Module
{
    const char* prefix;
    const char* word;
    // Becomes the second word of the main intensity name, for example "Dirt Drive".
    const char* intensityWord;
    // The four choices of the module's "_mode" row.
    std::array<const char*, 4> modes;
    const char* loFreqId;       // null: prefix + "_lofreq"
    const char* outputId;       // null: prefix + "_output"
    // Label of both crossover rows; the other rows keep the label from commonRows.
    const char* crossoverLabel;
    float mixDefault;
    // Text of the main intensity row; Space uses its reverb-time text instead of a percentage.
    Text intensityText;
};

// The index is the module type 0..4, which Extra::module and moduleParameterId also use. Dirt's
// low crossover id is the bare "dirt", and ReAmp keeps the prefix "ir" but has the output id
// "reamp_output".
const std::array<Module, 5> modules { {
    { "format", "Format", "Crush", { "Degrade", "Resample", "Flatten", "Washed" }, nullptr, nullptr, "", 100.0f, Text::Percent },
    { "dirt", "Dirt", "Drive", { "Tube", "Tape", "Rectify", "Fuzz" }, "dirt", nullptr, "", 100.0f, Text::Percent },
    { "ir", "ReAmp", "Age", { "Device", "Cabinet", "Monitors", "Vintage" }, nullptr, "reamp_output", "hz", 0.0f, Text::Percent },
    { "width", "Width", "Stereo", { "Haas", "Mid/Side", "Detune", "Mono" }, nullptr, nullptr, "hz", 100.0f, Text::Percent },
    { "space", "Space", "Time", { "Hall", "Plate", "Spring", "Slap" }, nullptr, nullptr, "hz", 0.0f, Text::SpaceTime },
} };

// A module's own parameters, placed after the common row given.
struct Extra
{
    // Index into modules.
    int module;
    // A CommonRow value; several extras for the same module and row come out in this table's
    // order.
    int afterRow;
    // Its id and name are used whole, without the module prefix.
    Row row;
};

// With 17 common rows for each of the 5 modules (85), these 19 extras and the 10 rack rows, build
// yields 114 records, the numParameters it asserts.
const Extra extras[] {
    { 0, ToneRow, { "format_noise", "Format Noise", Type::Float, fineRange, 0.0f, "%", Text::Percent } },
    { 0, ToneRow, { "format_smooth", "Format Smooth", Type::Float, fineRange, 0.0f, "%", Text::Percent } },

    { 1, ToneRow, { "dirt_smooth", "Dirt Smooth", Type::Float, fineRange, 0.0f, "%", Text::Default } },
    { 1, ToneRow, { "dirt_dynamics", "Dirt Dynamics", Type::Float, fineRange, 0.0f, "%", Text::Default } },

    { 2, AdvancedRow, { "ir_show_mic", "ReAmp Mic Page", Type::Float, switchRange, 1.0f, "", Text::Default, NotAutomatable | NoCallback } },
    { 2, ToneRow, { "ir_size", "ReAmp Size", Type::Int, { 0.0f, 2.0f, 1.0f }, 1.0f, "%", Text::Default } },
    { 2, ToneRow, { "ir_drive", "ReAmp Drive", Type::Float, fineRange, 0.0f, "%", Text::Default } },
    { 2, ToneRow, { "ir_near_dist", "ReAmp Close Mic Distance", Type::Float, fineRange, 0.0f, "%", Text::CloseDistance } },
    { 2, ToneRow, { "ir_far_dist", "ReAmp Room Mic Distance", Type::Float, fineRange, 0.0f, "%", Text::RoomDistance } },
    { 2, ToneRow, { "ir_near_far_mix", "Close/Room Mic Mix", Type::Float, fineRange, 0.0f, "%", Text::CloseRoomMix } },
    { 2, ToneRow, { "ir_bass_sep", "ReAmp Bass Through", Type::Float, { 20.0f, 1000.0f, 1.0f }, 20.0f, "", Text::Bass } },

    { 3, ToneRow, { "bass_mono", "Width Bass Mono", Type::Float, { 20.0f, 320.0f, 1.0f, 80.0f, Scale::Centre }, 20.0f, "", Text::Bass } },
    { 3, ToneRow, { "width_balance", "Width Balance", Type::Float, { -100.0f, 100.0f, 1.0f }, 0.0f, "", Text::Balance } },

    { 4, ToneRow, { "space_predelay", "Space Predelay", Type::Float, percentRange, 0.0f, "ms", Text::Default } },
    { 4, ToneRow, { "space_size", "Space Size", Type::Float, percentRange, 50.0f, "%", Text::Default } },
    { 4, ToneRow, { "space_stereo", "Space Stereo", Type::Float, percentRange, 100.0f, "%", Text::Default } },
    { 4, ToneRow, { "space_duck", "Space Duck", Type::Float, percentRange, 0.0f, "%", Text::Default } },
    { 4, ToneRow, { "space_lowpass", "Space Lowpass", Type::Float, cutRange, 20000.0f, "hz", Text::Cut } },
    { 4, ToneRow, { "space_highpass", "Space Highpass", Type::Float, cutRange, 20.0f, "hz", Text::Cut } },
};

// The rack's parameters, after the modules'.
const Row rackRows[] {
    { "master_input", "Master Input", Type::Float, masterGainRange, 0.0f, "dB", Text::MasterGain, Meta },
    { "master_output", "Master Output", Type::Float, masterGainRange, 0.0f, "dB", Text::MasterGain, Meta },
    { "master_locut", "Master Lo Cut", Type::Float, cutRange, 20.0f, "hz", Text::Cut },
    { "master_hicut", "Master Hi Cut", Type::Float, cutRange, 20000.0f, "hz", Text::Cut },
    { "master_drywetmix", "Master Mix", Type::Float, percentRange, 100.0f, "%", Text::Percent },
    { "master_smooth", "Master Smooth", Type::Bool, {}, 0.0f, "", Text::Default },
    { "master_safety", "Master Safety", Type::Bool, {}, 1.0f, "", Text::Default },
    { "master_bypass", "Master Bypass", Type::Bool, {}, 0.0f, "", Text::Default },
    { "host_bypass", "Host Bypass", Type::Float, {}, 0.0f, "", Text::Default, NotAutomatable },
    { "master_gain_link", "Master In/Out Link", Type::Float, switchRange, 0.0f, "", Text::Default, Meta },
};

// Where a record's range or texts depend on its module.
struct Context
{
    // Held by reference and also read later through the crossover ranges and the reverb-time text.
    const ParameterManager& manager;
    const CallbackFactory& makeCallback;
    // Empty in the rack Context; only the crossover scales and the SpaceTime text read them.
    juce::String loFreqId, hiFreqId, modeId;
    juce::StringArray modes;
};

juce::NormalisableRange<float> makeRange (const Range& range, const Context& context)
{
    switch (range.scale)
    {
        case Scale::Centre:
        {
            juce::NormalisableRange<float> centred (range.start, range.end, range.interval);
            // Computes the skew from the centre value; for cutRange a control at 0.5 shows 750 Hz.
            centred.setSkewForCentre (range.skewOrCentre);
            return centred;
        }
        case Scale::CrossoverLow:
        case Scale::CrossoverHigh:
            return FrequencyRanges::makeCrossoverRange (context.manager, context.loFreqId, context.hiFreqId,
                                                        range.scale == Scale::CrossoverLow);
        case Scale::Linear:
            break;
    }
    // Linear rows pass skewOrCentre as the skew.
    return { range.start, range.end, range.interval, range.skewOrCentre };
}

void installText (ParamData& record, Text text, const Context& context)
{
    const juce::String label = record.label;

    // Adapts a (value, label) formatter to the record's (value, max length) signature, ignoring
    // the length. The label is captured by value, so the formatter does not depend on the record
    // staying alive.
    auto withLabel = [&label] (juce::String (*form) (float, const juce::String&))
    {
        return [form, label] (float value, int) { return form (value, label); };
    };
    auto plain = [] (juce::String (*form) (float))
    {
        return [form] (float value, int) { return form (value); };
    };

    switch (text)
    {
        case Text::Default: break;
        case Text::Percent: record.floatToText = withLabel (ValueTexts::percent); break;
        case Text::ModuleGain: record.floatToText = withLabel (ValueTexts::moduleGain); break;
        case Text::MasterGain: record.floatToText = withLabel (ValueTexts::masterGain); break;
        case Text::OnOff: record.boolToText = [] (bool isOn, int) { return ValueTexts::onOff (isOn); }; break;
        case Text::Crossover: record.floatToText = plain (ValueTexts::crossoverFrequency); break;
        case Text::Cut: record.floatToText = plain (ValueTexts::cutFrequency); break;
        case Text::Bass: record.floatToText = plain (ValueTexts::bassFrequency); break;
        case Text::Balance: record.floatToText = plain (ValueTexts::balance); break;
        case Text::CloseDistance: record.floatToText = plain (ValueTexts::closeDistance); break;
        case Text::RoomDistance: record.floatToText = plain (ValueTexts::roomDistance); break;
        case Text::CloseRoomMix: record.floatToText = plain (ValueTexts::closeRoomMix); break;
        // The reverb-time text reads the module's mode through the manager, using modeId, so the
        // shown time follows the chosen mode.
        case Text::SpaceTime: record.floatToText = ValueTexts::makeSpaceTimeText (context.manager, context.modeId); break;
    }
}

ParamData makeRecord (const Row& row, const juce::String& id, const juce::String& name, const Context& context)
{
    ParamData record;
    record.type = row.type;
    record.paramID = id;
    record.name = name;
    record.defaultValue = row.defaultValue;
    record.label = row.label;

    // Bool and Choice rows leave the record's range as ParamData sets it.
    if (row.type == Type::Float || row.type == Type::Int)
        record.range = makeRange (row.range, context);

    if (row.choices == Choices::ModuleModes)
        record.choices = context.modes;
    else if (row.choices == Choices::EffectOrGain)
        record.choices = { "Effect", "Gain" };

    installText (record, row.text, context);

    record.metaAttribute = (row.flags & Meta) != 0;
    record.automatable = (row.flags & NotAutomatable) == 0;

    // Callback rules: an InertCallback row gets a no-op without the factory being asked. A
    // NoCallback row keeps the record's own callback. Any other row asks the factory, and an empty
    // factory or an empty result becomes the no-op, so that row never holds an empty callback.
    const auto doNothing = [] (float) {};
    if ((row.flags & InertCallback) != 0)
        record.callback = doNothing;
    else if ((row.flags & NoCallback) == 0)
    {
        Callback callback = context.makeCallback ? context.makeCallback (id) : Callback {};
        record.callback = callback ? std::move (callback) : Callback { doNothing };
    }

    return record;
}

void addModule (juce::Array<ParamData>& records, const Module& module, int moduleIndex, const Context& base)
{
    const juce::String prefix (module.prefix);
    const juce::String word (module.word);

    // A fresh Context for each module, so one module's crossover and mode ids never reach
    // another's records.
    Context context { base.manager, base.makeCallback, {}, {}, {}, {} };
    // A module with its own low-crossover id uses it both here and for the record's id, so the
    // crossover range looks up the same parameter the row creates.
    context.loFreqId = module.loFreqId != nullptr ? juce::String (module.loFreqId) : prefix + "_lofreq";
    context.hiFreqId = prefix + "_hifreq";
    context.modeId = prefix + "_mode";
    for (const auto* mode : module.modes)
        context.modes.add (mode);

    // Scans the whole extras table after each common row; an extra whose afterRow matches no row
    // is never added.
    auto addExtrasAfter = [&] (int rowIndex)
    {
        for (const auto& extra : extras)
            if (extra.module == moduleIndex && extra.afterRow == rowIndex)
                records.add (makeRecord (extra.row, extra.row.id, extra.row.name, context));
    };

    for (int i = 0; i < numCommonRows; ++i)
    {
        // Copied so that the per-module changes below never alter the shared table.
        Row row = commonRows[(size_t) i];
        juce::String id = prefix + row.id;
        juce::String name = word + " " + row.name;

        switch (i)
        {
            case MixRow: row.defaultValue = module.mixDefault; break;
            case MainIntensityRow:
                name = word + " " + module.intensityWord;
                row.text = module.intensityText;
                break;
            case OutputRow:
                // ReAmp's output becomes "reamp_output" instead of "ir_output".
                if (module.outputId != nullptr)
                    id = module.outputId;
                break;
            case LoFreqRow:
                id = context.loFreqId;
                row.label = module.crossoverLabel;
                break;
            case HiFreqRow: row.label = module.crossoverLabel; break;
            default: break;
        }

        records.add (makeRecord (row, id, name, context));
        // Called after every row, so extras placed after ToneRow end up last in their module, and
        // "ir_show_mic" lands right after "ir_advanced".
        addExtrasAfter (i);
    }
}
} // namespace

juce::Array<ParamData> build (const ParameterManager& manager, const CallbackFactory& makeCallback)
{
    juce::Array<ParamData> records;
    // Reserved for all 114 records, so the adds below do not grow the array again.
    records.ensureStorageAllocated (numParameters);

    const Context rackContext { manager, makeCallback, {}, {}, {}, {} };

    // Modules are added in type order, which fixes the host order regardless of the rack's current
    // module order.
    for (int m = 0; m < (int) modules.size(); ++m)
        addModule (records, modules[(size_t) m], m, rackContext);

    for (const auto& row : rackRows)
        records.add (makeRecord (row, row.id, row.name, rackContext));

    // Catches a table edit that changes the count without updating numParameters.
    jassert (records.size() == numParameters);
    return records;
}

// For example (1, "_lofreq") gives "dirt", (2, "_output") gives "reamp_output" and (2, "_power")
// gives "ir_power". The suffix itself is not checked, so any suffix is simply appended to the
// prefix.
juce::String moduleParameterId (int moduleType, const juce::String& suffix)
{
    if (! juce::isPositiveAndBelow (moduleType, (int) modules.size()))
    {
        jassertfalse;
        return {};
    }

    const auto& module = modules[(size_t) moduleType];
    // The same overrides addModule applies, so the ids found here match the records build makes.
    if (suffix == "_lofreq" && module.loFreqId != nullptr)
        return module.loFreqId;
    if (suffix == "_output" && module.outputId != nullptr)
        return module.outputId;
    return juce::String (module.prefix) + suffix;
}
} // namespace ParameterTable
