/*
 * Tests the parameter table the processor builds its host parameters from. The fixture builds the
 * records with a factory that logs each identifier it is asked to bind and returns a counting
 * callback, then hands the records to a test processor's manager. The tests check order,
 * identifiers, defaults, ranges, names, flags and value texts, both on the records and through the
 * host-facing parameters. The crossover tests check that each low/high pair keeps a factor of 3.5
 * between them unless a ScopedBulkChange is alive, and how that rule meets a state restore.
 */
#include "PluginProcessor/ParameterTable.h"

#include "PRM/ParameterTestProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ParamData = ParameterManager::ParamData;

// Host order of every parameter identifier. HostSees114ParametersInTableOrder checks it index by
// index against both the records and processor.getParameters(), so its length must equal
// ParameterTable::numParameters.
const char* const hostOrder[] {
    "format_power", "format_advanced", "format_mix", "format_main_intensity", "format_band_intensity_lo",
    "format_band_intensity_mid", "format_band_intensity_hi", "format_mode", "format_multi", "format_output",
    "format_lofreq", "format_hifreq", "format_makeup_lo", "format_makeup_mid", "format_makeup_hi",
    "format_multiband_mode", "format_tone", "format_noise", "format_smooth",

    "dirt_power", "dirt_advanced", "dirt_mix", "dirt_main_intensity", "dirt_band_intensity_lo",
    "dirt_band_intensity_mid", "dirt_band_intensity_hi", "dirt_mode", "dirt_multi", "dirt_output", "dirt",
    "dirt_hifreq", "dirt_makeup_lo", "dirt_makeup_mid", "dirt_makeup_hi", "dirt_multiband_mode", "dirt_tone",
    "dirt_smooth", "dirt_dynamics",

    "ir_power", "ir_advanced", "ir_show_mic", "ir_mix", "ir_main_intensity", "ir_band_intensity_lo",
    "ir_band_intensity_mid", "ir_band_intensity_hi", "ir_mode", "ir_multi", "reamp_output", "ir_lofreq",
    "ir_hifreq", "ir_makeup_lo", "ir_makeup_mid", "ir_makeup_hi", "ir_multiband_mode", "ir_tone", "ir_size",
    "ir_drive", "ir_near_dist", "ir_far_dist", "ir_near_far_mix", "ir_bass_sep",

    "width_power", "width_advanced", "width_mix", "width_main_intensity", "width_band_intensity_lo",
    "width_band_intensity_mid", "width_band_intensity_hi", "width_mode", "width_multi", "width_output",
    "width_lofreq", "width_hifreq", "width_makeup_lo", "width_makeup_mid", "width_makeup_hi",
    "width_multiband_mode", "width_tone", "bass_mono", "width_balance",

    "space_power", "space_advanced", "space_mix", "space_main_intensity", "space_band_intensity_lo",
    "space_band_intensity_mid", "space_band_intensity_hi", "space_mode", "space_multi", "space_output",
    "space_lofreq", "space_hifreq", "space_makeup_lo", "space_makeup_mid", "space_makeup_hi",
    "space_multiband_mode", "space_tone", "space_predelay", "space_size", "space_stereo", "space_duck",
    "space_lowpass", "space_highpass",

    "master_input", "master_output", "master_locut", "master_hicut", "master_drywetmix", "master_smooth",
    "master_safety", "master_bypass", "host_bypass", "master_gain_link",
};

// Each test gets a fresh processor whose manager holds the full table, plus a log of the callback
// bindings made while building it.
class ParameterTableTest : public ::testing::Test
{
protected:
    // build must run before addParams, because addParams registers the records that build returns.
    ParameterTableTest()
    {
        // The factory is called once for each identifier the table wants a callback for. Its
        // arguments show up in askedFor, and each returned callback bumps callbackRuns when it
        // fires, so tests can count both bindings and runs.
        records = ParameterTable::build (manager(), [this] (const juce::String& id)
                                         {
                                             askedFor.add (id);
                                             return ParameterTable::Callback { [this] (float) { ++callbackRuns; } };
                                         });
        // Registers the records as host parameters under the state type "Quarvo". After this,
        // getParam and getValue answer for every identifier in hostOrder.
        manager().addParams (records, processor, "Quarvo", nullptr);
    }

    ParameterManager& manager() { return processor.manager; }

    // Linear search by identifier. An unknown identifier fails the test and returns the first
    // record, so the calling assertion still has a valid reference and does not crash.
    const ParamData& record (const juce::String& id) const
    {
        for (const auto& r : records)
            if (r.paramID == id)
                return r;
        ADD_FAILURE() << "no record " << id;
        return records.getReference (0);
    }

    juce::RangedAudioParameter& param (const juce::String& id) { return *manager().getParam (id); }

    // Goes from a plain value to normalised and back to text, the same way a host asks for it, so
    // the parameter's own text function and range are both exercised.
    juce::String hostText (const juce::String& id, float value)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), 5);
    }

    // Declared first so JUCE is initialised before the processor is built and torn down only after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray askedFor;
    int callbackRuns = 0;
    testsupport::ParameterTestProcessor processor;
    juce::Array<ParamData> records;
};

TEST_F (ParameterTableTest, HostSees114ParametersInTableOrder)
{
    // Guards the expected list itself, so an entry added to the table without one here fails at
    // once instead of shifting every later index.
    ASSERT_EQ ((int) std::size (hostOrder), ParameterTable::numParameters);

    const auto& hostParams = processor.getParameters();
    ASSERT_EQ (hostParams.size(), ParameterTable::numParameters);
    ASSERT_EQ (records.size(), ParameterTable::numParameters);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        EXPECT_EQ (records[i].paramID, hostOrder[i]) << "index " << i;
        // The cast assumes each host parameter is ranged. A null from a non-ranged one would crash
        // here rather than fail.
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (hostParams[i])->paramID, hostOrder[i]) << "index " << i;
    }
}

// Type numbers run 0 to 4 in hostOrder's module order. Some answers break the prefix plus suffix
// pattern: type 1 with "_lofreq" gives "dirt", and type 2 with "_output" gives "reamp_output".
TEST_F (ParameterTableTest, ModuleParameterIdsByTypeAndSuffix)
{
    // The modules' own names win over prefix and suffix; every answer names a parameter.
    struct Case
    {
        int type;
        const char* suffix;
        const char* id;
    };
    const Case cases[] {
        { 0, "_power", "format_power" }, { 1, "_lofreq", "dirt" },           { 1, "_hifreq", "dirt_hifreq" },
        { 2, "_output", "reamp_output" }, { 2, "_lofreq", "ir_lofreq" },      { 2, "_advanced", "ir_advanced" },
        { 3, "_mode", "width_mode" },     { 4, "_multiband_mode", "space_multiband_mode" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ParameterTable::moduleParameterId (c.type, c.suffix), c.id);
        EXPECT_NE (manager().getParam (c.id), nullptr) << c.id;
    }

    // Type numbers outside 0 to 4 give an empty identifier rather than a wrong parameter.
    for (const int outside : { -1, 5 })
        EXPECT_EQ (ParameterTable::moduleParameterId (outside, "_power"), "");
}

TEST_F (ParameterTableTest, DefaultsAsTheHostSeesThem)
{
    const std::pair<const char*, float> defaults[] {
        { "format_power", 1.0f },     { "format_mix", 100.0f },        { "dirt_mix", 100.0f },
        { "width_mix", 100.0f },      { "ir_mix", 0.0f },              { "space_mix", 0.0f },
        { "format_main_intensity", 0.0f }, { "dirt_band_intensity_mid", 100.0f },
        { "format_multi", 0.0f },     { "space_mode", 0.0f },          { "reamp_output", 0.0f },
        { "format_lofreq", 200.0f },  { "dirt", 200.0f },              { "space_hifreq", 2000.0f },
        { "width_tone", 0.0f },       { "format_noise", 0.0f },        { "ir_size", 1.0f },
        { "ir_show_mic", 1.0f },      { "ir_bass_sep", 20.0f },        { "bass_mono", 20.0f },
        { "space_size", 50.0f },      { "space_stereo", 100.0f },      { "space_lowpass", 20000.0f },
        { "space_highpass", 20.0f },  { "master_input", 0.0f },        { "master_locut", 20.0f },
        { "master_hicut", 20000.0f }, { "master_drywetmix", 100.0f },  { "master_smooth", 0.0f },
        { "master_safety", 1.0f },    { "master_bypass", 0.0f },       { "host_bypass", 0.0f },
        { "master_gain_link", 0.0f },
    };

    for (const auto& [id, value] : defaults)
    {
        // Checks that the manager's live value after registration and the record's declared
        // default agree, so no registration step moves a value off its default.
        EXPECT_FLOAT_EQ (manager().getValue (id), value) << id;
        EXPECT_FLOAT_EQ (record (id).defaultValue, value) << id;
    }
}

TEST_F (ParameterTableTest, CentredRangesHaveTheirSkews)
{
    // These numbers match a JUCE skew set from a centre: log 0.5 / log((centre − start) / (end −
    // start)). For bass_mono on 20 to 320 Hz with centre 80 Hz, log 0.5 / log(60 / 300) = 0.6931 /
    // −1.6094 ≈ −0.4307 in magnitude, which gives 0.430677.
    EXPECT_NEAR (record ("space_lowpass").range.skew, 0.209445f, 1e-6f);
    EXPECT_NEAR (record ("master_hicut").range.skew, 0.209445f, 1e-6f);
    EXPECT_NEAR (record ("master_input").range.skew, 2.223196f, 1e-6f);
    EXPECT_NEAR (record ("bass_mono").range.skew, 0.430677f, 1e-6f);

    // The middle of each travel lands on its centre.
    EXPECT_NEAR (param ("master_locut").convertFrom0to1 (0.5f), 750.0f, 0.01f);
    // Half travel of master_output lands on −18 dB, checked the same way as master_locut's 750 Hz.
    EXPECT_NEAR (param ("master_output").convertFrom0to1 (0.5f), -18.0f, 0.01f);
    EXPECT_FLOAT_EQ (param ("bass_mono").convertFrom0to1 (0.5f), 80.0f);
}

TEST_F (ParameterTableTest, NamesKindsAndFlags)
{
    const std::pair<const char*, const char*> names[] {
        { "format_main_intensity", "Format Crush" }, { "dirt_main_intensity", "Dirt Drive" },
        { "ir_main_intensity", "ReAmp Age" },        { "width_main_intensity", "Width Stereo" },
        { "space_main_intensity", "Space Time" },    { "dirt", "Dirt Lo Freq" },
        { "reamp_output", "ReAmp Output Gain" },     { "ir_near_far_mix", "Close/Room Mic Mix" },
        { "space_makeup_hi", "Space Multiband Gain High" }, { "master_gain_link", "Master In/Out Link" },
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ (param (id).getName (100), name) << id;

    // Choice parameters keep their option lists on the record. A choice's text comes from the host
    // parameter, so index 1 of space_mode reads "Slap".
    EXPECT_EQ (record ("dirt_mode").choices, juce::StringArray ("Tube", "Tape", "Rectify", "Fuzz"));
    EXPECT_EQ (record ("width_multiband_mode").choices, juce::StringArray ("Effect", "Gain"));
    EXPECT_EQ (param ("space_mode").getText (1.0f, 100), "Slap");

    EXPECT_EQ (record ("ir_size").type, ParameterManager::Int);
    EXPECT_EQ (record ("space_power").type, ParameterManager::Bool);
    EXPECT_EQ (record ("master_gain_link").type, ParameterManager::Float);

    juce::StringArray notAutomatable, meta, withoutCallback;
    int ownTexts = 0;
    for (const auto& r : records)
    {
        // Collects each flag across all records, so the expectations below also catch a record
        // that gains a flag it should not have.
        if (! r.automatable)
            notAutomatable.add (r.paramID);
        if (r.metaAttribute)
            meta.add (r.paramID);
        if (! r.callback)
            withoutCallback.add (r.paramID);
        if (r.floatToText || r.boolToText)
            ++ownTexts;
        EXPECT_FALSE (r.isMetaParam) << r.paramID;
        // The host parameter must report the same automatable flag as its record, so addParams has
        // to carry the flag through.
        EXPECT_EQ (param (r.paramID).isAutomatable(), r.automatable) << r.paramID;
    }

    EXPECT_EQ (notAutomatable, juce::StringArray ({ "format_advanced", "dirt_advanced", "ir_advanced", "ir_show_mic",
                                                    "width_advanced", "space_advanced", "host_bypass" }));
    EXPECT_EQ (meta, juce::StringArray ("master_input", "master_output", "master_gain_link"));
    EXPECT_EQ (withoutCallback, juce::StringArray ({ "format_advanced", "dirt_advanced", "ir_advanced", "ir_show_mic",
                                                     "width_advanced", "space_advanced" }));
    // 80 records carry a float or bool text function of their own. The rest fall back to the
    // manager's default text.
    EXPECT_EQ (ownTexts, 80);

    // The processor binds every callback except the multiband modes', which do nothing.
    EXPECT_EQ (askedFor.size(), 103);
    EXPECT_FALSE (askedFor.contains ("dirt_multiband_mode"));
    EXPECT_TRUE (askedFor.contains ("dirt"));
    // The record still has a callback even though the factory was never asked for one.
    EXPECT_TRUE (record ("dirt_multiband_mode").callback != nullptr);
}

TEST_F (ParameterTableTest, FirstUpdateRunsEveryBoundCallbackWithoutAllocating)
{
    {
        // The guard's scope covers only update(), so allocations made while setting up are not
        // counted.
        testsupport::RealtimeGuard guard;
        manager().update();
    }
    // One run per callback from the factory. Table-owned callbacks such as the multiband modes' do
    // not touch callbackRuns.
    EXPECT_EQ (callbackRuns, 103);
}

//==============================================================================
TEST_F (ParameterTableTest, ValueTextsPerForm)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // Each case calls the record's text function directly with a maximum length of 5. Module gain
    // and crossovers use lower-case units, while master gain and the cut filters use "dB", "Hz"
    // and "kHz".
    const Case cases[] {
        // percent
        { "format_mix", 100.0f, "100%" },        { "dirt_tone", -100.0f, "-100%" },
        { "format_noise", 12.3f, "12.3%" },      { "format_smooth", 50.0f, "50%" },
        // module gain
        { "format_output", -24.0f, "-24.0db" },  { "ir_makeup_mid", 0.0f, "0.0db" },
        { "space_makeup_lo", -12.5f, "-12.5db" },
        // master gain
        { "master_input", -99.5f, "-Inf" },      { "master_input", -100.0f, "-Inf" },
        { "master_output", -99.0f, "-99.0dB" },  { "master_output", 12.0f, "12.0dB" },
        // crossover
        { "format_lofreq", 200.0f, "200hz" },    { "dirt", 999.9f, "999hz" },
        { "ir_hifreq", 1000.0f, "1.0khz" },      { "space_hifreq", 20000.0f, "20.0khz" },
        // cut filter
        { "master_locut", 999.4f, "999Hz" },     { "space_lowpass", 999.6f, "1000Hz" },
        { "space_highpass", 100.5f, "100Hz" },   { "master_hicut", 101.5f, "102Hz" },
        { "master_hicut", 20000.0f, "20.0kHz" }, { "master_locut", 1000.0f, "1.0kHz" },
        // bass
        { "bass_mono", 80.0f, "80hz" },          { "ir_bass_sep", 999.7f, "999hz" },
        // balance
        { "width_balance", -30.0f, "30 L" },     { "width_balance", 0.0f, "C" },
        { "width_balance", 100.0f, "100 R" },
        // microphones
        { "ir_near_dist", 0.0f, "0cm" },         { "ir_near_dist", 49.9f, "99cm" },
        { "ir_near_dist", 50.0f, "1.00m" },      { "ir_near_dist", 73.4f, "1.47m" },
        { "ir_near_dist", 100.0f, "2.00m" },     { "ir_far_dist", 0.0f, "3.0m" },
        { "ir_far_dist", 45.0f, "7.5m" },        { "ir_far_dist", 100.0f, "13.0m" },
        { "ir_near_far_mix", 0.0f, "100/0" },    { "ir_near_far_mix", 25.0f, "75/25" },
        { "ir_near_far_mix", 30.5f, "69/31" },   { "ir_near_far_mix", 99.9f, "0/100" },
        // reverb time with the default mode
        { "space_main_intensity", 50.0f, "3.75s" }, { "space_main_intensity", 100.0f, "7.50s" },
    };

    // The cases fit these readings: near distance below 50 shows as twice the value in centimetres
    // (49.9 gives 99cm after truncation), and from 50 on in metres (73.4 gives 1.47m). Far
    // distance shows 3 m plus a tenth of the value (45 gives 7.5m). Reverb time in the default
    // mode is 0.075 s per unit (50 gives 3.75s).
    for (const auto& c : cases)
        EXPECT_EQ (record (c.id).floatToText (c.value, 5), juce::String (c.text)) << c.id << " at " << c.value;

    // The host parameters show the same texts.
    EXPECT_EQ (hostText ("master_hicut", 20000.0f), "20.0kHz");
    EXPECT_EQ (hostText ("master_input", -100.0f), "-Inf");
    EXPECT_EQ (hostText ("width_balance", -30.0f), "30 L");
    EXPECT_EQ (hostText ("ir_near_far_mix", 25.0f), "75/25");

    // Parameters without a form of their own show the manager's default text.
    EXPECT_EQ (hostText ("dirt_smooth", 50.0f), "50.0%");
    EXPECT_EQ (hostText ("space_predelay", 25.0f), "25.0ms");
    EXPECT_EQ (hostText ("master_gain_link", 1.0f), "1.0");

    // A NaN balance reads as centre instead of producing a number text.
    EXPECT_EQ (record ("width_balance").floatToText (std::nanf (""), 5), "C");
}

TEST_F (ParameterTableTest, SwitchTexts)
{
    // Switches with a text function show On and Off. format_power gets "On" from JUCE's own bool
    // parameter text. ir_size is an Int, so it shows the whole number.
    EXPECT_EQ (param ("format_multi").getText (1.0f, 5), "On");
    EXPECT_EQ (param ("space_multi").getText (0.0f, 5), "Off");
    EXPECT_EQ (param ("format_power").getText (1.0f, 5), "On") << "the framework's own switch text";
    EXPECT_EQ (param ("ir_size").getText (1.0f, 5), "2");
}

TEST_F (ParameterTableTest, ReverbTimeFollowsTheSpaceMode)
{
    // Passes true to setValue, as every test here does. The reverb-time text then reads the
    // current space_mode when it formats.
    manager().setValue ("space_mode", 3.0f, true);
    // In mode 3 the value reads directly as milliseconds. In mode 2 it reads as seconds at the
    // default mode's rate: 40 × 0.075 gives 3.00s.
    EXPECT_EQ (hostText ("space_main_intensity", 50.0f), "50ms");
    EXPECT_EQ (hostText ("space_main_intensity", 40.0f), "40ms");

    manager().setValue ("space_mode", 2.0f, true);
    EXPECT_EQ (hostText ("space_main_intensity", 40.0f), "3.00s");
}

TEST_F (ParameterTableTest, BeforeTheTreeExistsTextsAndSnapsReadNoOtherParameter)
{
    // A manager with no processor has no value tree. build is called without a factory, so no
    // callbacks are bound.
    ParameterManager bare (nullptr);
    const auto early = ParameterTable::build (bare);

    // Indices follow hostOrder: 84 is space_main_intensity, 10 is format_lofreq and 11 is
    // format_hifreq.
    ASSERT_EQ (early[84].paramID, "space_main_intensity");
    // With no tree to read space_mode from, the text falls back to the default mode's seconds.
    EXPECT_EQ (early[84].floatToText (50.0f, 100), "3.75s");

    ASSERT_EQ (early[10].paramID, "format_lofreq");
    // Before the tree exists, the crossovers are neither partner-bound nor clamped to 20 to 20000
    // Hz. 50 stays 50 even though the tree-backed floor is 70, and 30000 stays 30000.
    EXPECT_FLOAT_EQ (early[10].range.snapToLegalValue (50.0f), 50.0f);
    EXPECT_FLOAT_EQ (early[11].range.snapToLegalValue (30000.0f), 30000.0f);
}

//==============================================================================
TEST_F (ParameterTableTest, CrossoverTravelIsLogarithmic)
{
    auto& low = param ("format_lofreq");
    // The crossover range is logarithmic over 20 to 20000 Hz, which is three decades. 200 Hz sits
    // one decade up, giving 1/3. 2000 Hz gives 2/3. Half travel gives 20 × 1000^0.5 ≈ 632.456 Hz.
    EXPECT_NEAR (low.convertTo0to1 (200.0f), 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR (param ("format_hifreq").convertTo0to1 (2000.0f), 2.0f / 3.0f, 1e-5f);

    const auto& range = record ("format_hifreq").range;
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 632.456f, 0.01f);
    EXPECT_NEAR (range.convertFrom0to1 (0.0f), 20.0f, 1e-3f);
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 20000.0f, 0.01f);
}

// The crossovers' log range returns 200 Hz as 199.999985: the host must still show the round
// default, not one hertz less.
TEST_F (ParameterTableTest, CrossoverDefaultsShowTheirRoundValues)
{
    // Read through the APVTS, so the value goes through the stored normalised value, where 200 Hz
    // comes back as 199.999985.
    for (const char* id : { "format_lofreq", "dirt", "ir_lofreq", "width_lofreq", "space_lofreq" })
        EXPECT_EQ (manager().getAPVTS()->getParameter (id)->getCurrentValueAsText(), "200hz") << id;
    for (const char* id : { "format_hifreq", "dirt_hifreq", "space_hifreq" })
        EXPECT_EQ (manager().getAPVTS()->getParameter (id)->getCurrentValueAsText(), "2.0khz") << id;

    // Only the float steps of the range's own conversions count as a whole number: 999.999 is not
    // 1000, while 999.9999 is the float that 1000 Hz is held as. The bass ranges step by whole
    // hertz and count nothing.
    const auto& crossover = record ("format_hifreq");
    // 999.999 is below the float that 1000 Hz round-trips to, so it truncates to "999hz". 999.9999
    // is that float, so it counts as 1000 and switches to kilohertz.
    EXPECT_EQ (crossover.floatToText (999.999f, 5), "999hz");
    EXPECT_EQ (crossover.floatToText (999.9999f, 5), "1.0khz");
    // The bass ranges step by whole hertz and apply no rounding tolerance, so 319.9999 truncates
    // to 319.
    EXPECT_EQ (record ("bass_mono").floatToText (319.9999f, 5), "319hz");
    EXPECT_EQ (record ("ir_bass_sep").floatToText (999.999f, 5), "999hz");
}

// Whatever whole frequency a host or a typed text sets, the text shows that number; from 1000 Hz
// on the crossovers show kilohertz.
TEST_F (ParameterTableTest, EveryWholeFrequencySetReadsAsItself)
{
    // Sweeps every whole hertz in [from, to] and stops after five failures so one broken range
    // cannot flood the log. Kilohertz texts carry one decimal, so 0.0501 allows the 0.05 rounding
    // step.
    auto expectSelf = [this] (const char* id, int from, int to, bool hasKilohertz)
    {
        auto& p = param (id);
        int failures = 0;
        for (int hz = from; hz <= to && failures < 5; ++hz)
        {
            manager().setValue (id, (float) hz, true);
            const auto text = p.getCurrentValueAsText();
            const bool asKilohertz = hasKilohertz && hz >= 1000;
            const bool ok = asKilohertz ? text.endsWith ("khz") && std::abs (text.getDoubleValue() - hz / 1000.0) <= 0.0501
                                        : text == juce::String (hz) + "hz";
            if (! ok)
            {
                ADD_FAILURE() << id << " set to " << hz << " reads " << text;
                ++failures;
            }
        }
    };

    // Each crossover with its partner out of the way.
    manager().setValue ("ir_lofreq", 70.0f, true);
    // With ir_lofreq at 70, the high crossover's lowest value is 70 × 3.5 = 245. With ir_hifreq at
    // 5714, the low crossover's highest is 5714 / 3.5 ≈ 1632.6, so the sweep stops at 1632.
    expectSelf ("ir_hifreq", 245, 5714, true);
    manager().setValue ("ir_hifreq", 5714.0f, true);
    expectSelf ("ir_lofreq", 70, 1632, true);
    // And at the bound that a held partner sets: 3.5 times a low crossover of 200 Hz.
    manager().setValue ("ir_lofreq", 200.0f, true);
    // 700 is exactly 200 × 3.5, the high crossover's lowest value while low is 200. It must still
    // read back as "700hz", not one hertz less.
    manager().setValue ("ir_hifreq", 700.0f, true);
    EXPECT_EQ (param ("ir_hifreq").getCurrentValueAsText(), "700hz");

    expectSelf ("bass_mono", 20, 320, false);
    expectSelf ("ir_bass_sep", 20, 1000, false);
}

TEST_F (ParameterTableTest, CrossoverSnapKeepsEveryBandAtLeastAFactorOf3Point5)
{
    // Defaults: every low crossover at 200 Hz, every high one at 2000 Hz.
    const auto snapLow = [this] (float v) { return record ("dirt").range.snapToLegalValue (v); };
    const auto snapHigh = [this] (float v) { return record ("dirt_hifreq").range.snapToLegalValue (v); };

    EXPECT_FLOAT_EQ (snapLow (50.0f), 70.0f);
    EXPECT_NEAR (snapLow (1000.0f), 571.43f, 0.01f);
    EXPECT_FLOAT_EQ (snapLow (300.0f), 300.0f);
    EXPECT_FLOAT_EQ (snapHigh (500.0f), 700.0f);
    EXPECT_NEAR (snapHigh (8000.0f), 5714.29f, 0.01f);
    EXPECT_FLOAT_EQ (snapHigh (3000.0f), 3000.0f);

    // Setting one crossover never moves its partner, and the bounds follow the partner's value.
    manager().setValue ("dirt", 400.0f, true);
    EXPECT_FLOAT_EQ (manager().getValue ("dirt_hifreq"), 2000.0f);
    // Low is now 400, so high's floor rises to 400 × 3.5 = 1400 while high itself stays at 2000.
    EXPECT_FLOAT_EQ (snapHigh (1000.0f), 1400.0f);

    // Other modules' pairs are independent.
    EXPECT_FLOAT_EQ (record ("format_hifreq").range.snapToLegalValue (1000.0f), 1000.0f);
}

//==============================================================================
// A state restore sets parameters one at a time in identifier order, so a module's high
// crossover ("..._hifreq") arrives before its low one ("..._lofreq").
class CrossoverRestoreTest : public ParameterTableTest
{
protected:
    // Copies the live state and overwrites the "value" of the children whose "id" matches.
    // Identifiers that are not present change nothing.
    juce::ValueTree stateWith (std::initializer_list<std::pair<const char*, float>> values)
    {
        auto state = manager().getAPVTS()->copyState();
        for (const auto& [id, value] : values)
            state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        return state;
    }
};

TEST_F (CrossoverRestoreTest, PartnerRuleWouldBendASavedPair)
{
    // replaceState sets format_hifreq before format_lofreq. When 400 arrives, low is still 200, so
    // high snaps to 200 × 3.5 = 700.
    manager().getAPVTS()->replaceState (stateWith ({ { "format_lofreq", 100.0f }, { "format_hifreq", 400.0f } }));
    EXPECT_NEAR (manager().getValue ("format_hifreq"), 700.0f, 0.01f);
}

TEST_F (CrossoverRestoreTest, BulkChangeRestoresTheSavedPair)
{
    {
        // While the bulk change is alive, the partner rule is suspended. The saved pairs come back
        // exactly, including a pair like 100/400 that is closer than 3.5.
        ParameterManager::ScopedBulkChange restoring (manager());
        manager().getAPVTS()->replaceState (
            stateWith ({ { "format_lofreq", 100.0f }, { "format_hifreq", 400.0f },
                         { "space_lofreq", 1500.0f }, { "space_hifreq", 5250.0f } }));
    }

    EXPECT_NEAR (manager().getValue ("format_lofreq"), 100.0f, 0.01f);
    EXPECT_NEAR (manager().getValue ("format_hifreq"), 400.0f, 0.01f);
    EXPECT_NEAR (manager().getValue ("space_lofreq"), 1500.0f, 0.05f);
    EXPECT_NEAR (manager().getValue ("space_hifreq"), 5250.0f, 0.05f);

    // Afterwards the partner rule is back.
    EXPECT_NEAR (record ("format_hifreq").range.snapToLegalValue (300.0f), 350.0f, 0.01f);
}

TEST_F (CrossoverRestoreTest, BulkChangeStillKeepsTheFullRange)
{
    ParameterManager::ScopedBulkChange restoring (manager());
    // Only the partner rule is lifted. The 20 to 20000 Hz limits still apply, while 300 for a high
    // crossover is accepted.
    EXPECT_FLOAT_EQ (record ("ir_lofreq").range.snapToLegalValue (5.0f), 20.0f);
    EXPECT_FLOAT_EQ (record ("ir_hifreq").range.snapToLegalValue (25000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (record ("ir_hifreq").range.snapToLegalValue (300.0f), 300.0f);
}

TEST_F (CrossoverRestoreTest, ModuleResetReturnsBothCrossoversToTheirDefaults)
{
    // A narrow pair: low 120 Hz, high 500 Hz.
    manager().setValue ("width_lofreq", 120.0f, true);
    manager().setValue ("width_hifreq", 500.0f, true);
    ASSERT_NEAR (manager().getValue ("width_hifreq"), 500.0f, 0.01f);

    // Resetting low first would clamp it below 500 / 3.5 without the bulk change.
    {
        // Without the bulk change, resetting low to 200 while high is still 500 would clamp low to
        // 500 / 3.5 ≈ 142.9. The wider tolerance on the high crossover covers the float step of
        // the log range at 2000 Hz.
        ParameterManager::ScopedBulkChange resetting (manager());
        manager().resetParamToDefault ("width_lofreq");
        manager().resetParamToDefault ("width_hifreq");
    }
    EXPECT_NEAR (manager().getValue ("width_lofreq"), 200.0f, 0.01f);
    EXPECT_NEAR (manager().getValue ("width_hifreq"), 2000.0f, 0.05f);
}
} // namespace
