#include "PluginProcessor/PluginProcessor.h"

#include "DSP/Dirt/DirtDspEffect.h"
#include "DSP/Format/FormatDspEffect.h"
#include "DSP/ReAmp/IRDspEffect.h"
#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/Width/WidthDspEffect.h"
#include "PluginProcessor/ProcessorTestAccess.h"
#include "support/AudioTestHelpers.h"
#include "support/FileTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Access = QuarvoAudioProcessorTestAccess;
using Type = PelboDspEffect::Type;

// The all-pass coefficient of the dry-path alignment, as the crossovers compute it.
double allPassCoefficient (double hz, double rate)
{
    const double t = std::tan (3.14159265359 * hz / rate);
    return (t - 1.0) / (t + 1.0);
}

void set (QuarvoAudioProcessor& p, const juce::String& id, float value)
{
    p.getParameterManager().setValue (id, value, true);
}

float get (QuarvoAudioProcessor& p, const juce::String& id)
{
    return p.getParameterManager().getValue (id);
}

// Sets a parameter as the editor would and runs its callback as the next block would.
void apply (QuarvoAudioProcessor& p, const juce::String& id, float value)
{
    set (p, id, value);
    p.getParameterManager().update();
}

class CallbacksTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

//==============================================================================
// Who a parameter's callback may change: one module (with the processor's dry-path alignment of
// that module), the master section, or nothing at all.
enum class Owner
{
    Format,
    Dirt,
    IR,
    Width,
    Space,
    Master,
    Nobody
};

struct Row
{
    juce::String id;
    Owner owner;
};

std::vector<Row> everyParameter()
{
    std::vector<Row> rows;
    const struct
    {
        const char* prefix;
        Owner owner;
        const char* loFreqId;
        const char* outputId;
    } modules[] = {
        { "format", Owner::Format, "format_lofreq", "format_output" },
        { "dirt", Owner::Dirt, "dirt", "dirt_output" },
        { "ir", Owner::IR, "ir_lofreq", "reamp_output" },
        { "width", Owner::Width, "width_lofreq", "width_output" },
        { "space", Owner::Space, "space_lofreq", "space_output" },
    };

    for (const auto& m : modules)
    {
        const juce::String prefix = juce::String (m.prefix) + "_";
        for (const char* suffix : { "power", "mix", "main_intensity", "band_intensity_lo", "band_intensity_mid",
                                    "band_intensity_hi", "mode", "multi", "hifreq", "makeup_lo", "makeup_mid",
                                    "makeup_hi", "tone" })
            rows.push_back ({ prefix + suffix, m.owner });
        rows.push_back ({ m.loFreqId, m.owner });
        rows.push_back ({ m.outputId, m.owner });
        // The editor's own switches act on nothing.
        rows.push_back ({ prefix + "advanced", Owner::Nobody });
        rows.push_back ({ prefix + "multiband_mode", Owner::Nobody });
    }

    const std::pair<const char*, Owner> own[] = {
        { "format_noise", Owner::Format }, { "format_smooth", Owner::Format },
        { "dirt_smooth", Owner::Dirt },    { "dirt_dynamics", Owner::Dirt },
        { "ir_show_mic", Owner::Nobody },  { "ir_size", Owner::IR },
        { "ir_drive", Owner::IR },         { "ir_near_dist", Owner::IR },
        { "ir_far_dist", Owner::IR },      { "ir_near_far_mix", Owner::IR },
        { "ir_bass_sep", Owner::IR },      { "bass_mono", Owner::Width },
        { "width_balance", Owner::Width }, { "space_predelay", Owner::Space },
        { "space_size", Owner::Space },    { "space_stereo", Owner::Space },
        { "space_duck", Owner::Space },    { "space_lowpass", Owner::Space },
        { "space_highpass", Owner::Space },
    };
    for (const auto& [id, owner] : own)
        rows.push_back ({ id, owner });

    for (const char* id : { "master_input", "master_output", "master_locut", "master_hicut", "master_drywetmix",
                            "master_smooth", "master_safety", "master_bypass", "host_bypass", "master_gain_link" })
        rows.push_back ({ id, Owner::Master });

    return rows;
}

using Bytes = std::vector<unsigned char>;

template <typename Object>
void appendBytes (Bytes& bytes, const Object& object, size_t size)
{
    const auto* first = reinterpret_cast<const unsigned char*> (&object);
    bytes.insert (bytes.end(), first, first + size);
}

// The whole module object, whatever its class.
void appendModule (Bytes& bytes, const PelboDspEffect& module)
{
    size_t size = sizeof (PelboDspEffect);
    if (dynamic_cast<const FormatDspEffect*> (&module) != nullptr)
        size = sizeof (FormatDspEffect);
    else if (dynamic_cast<const DirtDspEffect*> (&module) != nullptr)
        size = sizeof (DirtDspEffect);
    else if (dynamic_cast<const IRDspEffect*> (&module) != nullptr)
        size = sizeof (IRDspEffect);
    else if (dynamic_cast<const WidthDspEffect*> (&module) != nullptr)
        size = sizeof (WidthDspEffect);
    else if (dynamic_cast<const SpaceDspEffect*> (&module) != nullptr)
        size = sizeof (SpaceDspEffect);

    const auto* mostDerived = static_cast<const unsigned char*> (dynamic_cast<const void*> (&module));
    bytes.insert (bytes.end(), mostDerived, mostDerived + size);
}

// What each owner's settings are made of, as raw bytes: a callback that reaches the wrong place,
// or none, shows as a change in the wrong group, or in none.
std::array<Bytes, 6> snapshot (QuarvoAudioProcessor& p)
{
    std::array<Bytes, 6> groups;
    for (auto type : allModuleTypes)
    {
        auto& bytes = groups[(size_t) type];
        appendModule (bytes, p.getModule (type));
        appendBytes (bytes, Access::moduleAlign (p, type), sizeof (MultibandAlign));
        if (type == Type::IR)
            appendBytes (bytes, Access::bassThroughAlign (p), sizeof (MultibandAlign));
        if (type == Type::Width)
            appendBytes (bytes, Access::bassMonoAlign (p), sizeof (MultibandAlign));
    }
    Access::appendMasterSection (p, [&] (const auto& object, size_t size) { appendBytes (groups[5], object, size); });
    return groups;
}

const char* ownerName (int group)
{
    const char* names[] = { "Format", "Dirt", "ReAmp", "Width", "Space", "master" };
    return group >= 0 && group < 6 ? names[group] : "nobody";
}

// Every parameter in turn, moved away from its default: its callback changes its owner and nothing
// else.
void checkEveryCallbackReachesItsOwner (QuarvoAudioProcessor& p)
{
    auto& manager = p.getParameterManager();
    p.prepareToPlay (48000.0, 512);

    for (const auto& row : everyParameter())
    {
        SCOPED_TRACE (row.id);
        auto* param = manager.getParam (row.id);
        ASSERT_NE (param, nullptr);

        // The link shows itself by taking the spacing of the gains, so give them one.
        if (row.id == "master_gain_link")
        {
            set (p, "master_input", -6.0f);
            manager.update();
        }

        const auto before = snapshot (p);
        const float normalised = param->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
        const float value = param->convertFrom0to1 (normalised);
        set (p, row.id, value);
        ASSERT_NE (get (p, row.id), param->convertFrom0to1 (param->getDefaultValue())) << "the probe moves the parameter";
        manager.update();
        const auto after = snapshot (p);

        const int ownerGroup = (int) row.owner;
        for (int group = 0; group < 6; ++group)
        {
            if (group == ownerGroup)
                continue;
            EXPECT_TRUE (before[(size_t) group] == after[(size_t) group]) << "changed " << ownerName (group);
        }

        if (row.owner != Owner::Nobody)
        {
            EXPECT_FALSE (before[(size_t) ownerGroup] == after[(size_t) ownerGroup]) << "changed nothing of " << ownerName (ownerGroup);
        }

        manager.resetParamToDefault (row.id);
        if (row.id == "master_gain_link")
            manager.resetParamToDefault ("master_input");
        manager.update();
    }
}

} // namespace

//==============================================================================
TEST_F (CallbacksTest, EveryParameterReachesItsOwnerInTheDefaultAndAShuffledOrder)
{
    const auto rows = everyParameter();
    ASSERT_EQ ((int) rows.size(), ParameterTable::numParameters);

    {
        QuarvoAudioProcessor p;
        juce::StringArray ids;
        for (const auto& record : p.getParameterRecords())
            ids.add (record.paramID);
        for (const auto& row : rows)
            EXPECT_TRUE (ids.contains (row.id)) << row.id;

        checkEveryCallbackReachesItsOwner (p);
    }
    {
        QuarvoAudioProcessor p;
        Access::setSlotOrder (p, { Type::Space, Type::IR, Type::Width, Type::Format, Type::Dirt });
        ASSERT_EQ (p.getModuleInSlot (0).getType(), Type::Space);
        ASSERT_EQ (p.getModuleIndex (Type::Format), 3);

        checkEveryCallbackReachesItsOwner (p);
    }
}

//==============================================================================
// Power switches the module with the dry-path alignment of each of its splits, and nothing else;
// the multiband switch then follows the module's own power.
TEST_F (CallbacksTest, PowerSwitchesTheModuleWithItsAlignmentsOnly)
{
    for (auto type : allModuleTypes)
    {
        const char* prefixes[] = { "format", "dirt", "ir", "width", "space" };
        const juce::String prefix (prefixes[(int) type]);
        SCOPED_TRACE (prefix);

        QuarvoAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        apply (p, prefix + "_power", 0.0f);

        auto switched = [&] (MultibandAlign& align, bool isOwn) { EXPECT_EQ (align.getIsPowered(), ! isOwn); };
        EXPECT_FALSE (p.getModule (type).getIsPowered());
        for (auto other : allModuleTypes)
        {
            switched (Access::moduleAlign (p, other), other == type);
            EXPECT_EQ (p.getModule (other).getIsPowered(), other != type);
        }
        switched (Access::bassThroughAlign (p), type == Type::IR);
        switched (Access::bassMonoAlign (p), type == Type::Width);

        // Band switching on a module that is off leaves its band alignment off, and its bass
        // alignment alone.
        apply (p, prefix + "_multi", 1.0f);
        EXPECT_TRUE (p.getModule (type).getIsMulti());
        EXPECT_FALSE (Access::moduleAlign (p, type).getIsPowered());

        apply (p, prefix + "_power", 1.0f);
        for (auto other : allModuleTypes)
            EXPECT_TRUE (Access::moduleAlign (p, other).getIsPowered());
        EXPECT_TRUE (Access::bassThroughAlign (p).getIsPowered());
        EXPECT_TRUE (Access::bassMonoAlign (p).getIsPowered());
    }
}

//==============================================================================
// The dry path's all-pass pairs follow the crossovers: the defaults at the rate the processor is
// built for and at the device's, one section per crossover, and the bass splits' low sections.
TEST_F (CallbacksTest, AlignmentAllPassesFollowTheCrossoversAtTheDeviceRate)
{
    QuarvoAudioProcessor p;

    // As built: 200 Hz and 2000 Hz at 44.1 kHz.
    for (auto type : allModuleTypes)
    {
        EXPECT_NEAR (Access::moduleAlign (p, type).allPassLo.getCoefficient(), -0.9719032383779077, 1e-15);
        EXPECT_NEAR (Access::moduleAlign (p, type).allPassHi.getCoefficient(), -0.749096013100494, 1e-15);
    }

    // Then the defaults of the parameters, whose log range holds 200 Hz and 2000 Hz a float step
    // low, at the device's rate.
    for (const double rate : { 44100.0, 48000.0 })
    {
        p.prepareToPlay (rate, 512);
        SCOPED_TRACE (rate);
        const double expectedLo = rate == 44100.0 ? -0.9719032383779077 : -0.974156870922;
        const double expectedHi = rate == 44100.0 ? -0.749096013100494 : -0.767326987979;
        for (auto type : allModuleTypes)
        {
            auto& align = Access::moduleAlign (p, type);
            EXPECT_NEAR (align.allPassLo.getCoefficient(), expectedLo, 1e-8);
            EXPECT_NEAR (align.allPassHi.getCoefficient(), expectedHi, 1e-7);
            EXPECT_EQ (align.allPassLo.getCoefficient(), allPassCoefficient (align.allPassLo.getFreq(), rate));
            EXPECT_EQ (align.allPassHi.getCoefficient(), allPassCoefficient (align.allPassHi.getFreq(), rate));
            EXPECT_NEAR (align.allPassLo.getFreq(), 200.0, 1e-4);
            EXPECT_NEAR (align.allPassHi.getFreq(), 2000.0, 1e-3);
        }
    }

    // "dirt" is the Dirt module's low crossover: the module's splitter and the low section of the
    // Dirt alignment take it, nothing else does.
    auto& dirtAlign = Access::moduleAlign (p, Type::Dirt);
    apply (p, "dirt", 400.0f);

    // The crossover's log range holds 400 Hz a float step low; that is the frequency everywhere.
    const double held = get (p, "dirt");
    EXPECT_NEAR (held, 400.0, 1e-3);
    auto& dirt = dynamic_cast<DirtDspEffect&> (p.getModule (Type::Dirt));
    EXPECT_EQ (dirt.splitter.getLoFreq(), held);
    EXPECT_EQ (dirtAlign.allPassLo.getFreq(), held);
    EXPECT_EQ (dirtAlign.allPassLo.getCoefficient(), allPassCoefficient (held, 48000.0));
    EXPECT_EQ (dirtAlign.allPassHi.getFreq(), (double) get (p, "dirt_hifreq"));
    EXPECT_EQ (Access::moduleAlign (p, Type::Format).allPassLo.getFreq(), (double) get (p, "format_lofreq"));

    // A crossover set before the device starts takes effect at the device's rate.
    QuarvoAudioProcessor early;
    set (early, "format_hifreq", 3000.0f);
    early.prepareToPlay (48000.0, 512);
    EXPECT_EQ (Access::moduleAlign (early, Type::Format).allPassHi.getCoefficient(),
               allPassCoefficient (get (early, "format_hifreq"), 48000.0));

    // The bass splits move only their low section; the high one stays at 2000 Hz.
    apply (p, "bass_mono", 120.0f);
    auto& width = dynamic_cast<WidthDspEffect&> (p.getModule (Type::Width));
    EXPECT_NEAR (width.bassSplitter.getLoFreq(), 120.0, 1e-9);
    EXPECT_NEAR (width.bassSplitter.getHiFreq(), 2000.0, 1e-9);
    EXPECT_NEAR (Access::bassMonoAlign (p).allPassLo.getCoefficient(), allPassCoefficient (120.0, 48000.0), 1e-15);
    EXPECT_NEAR (Access::bassMonoAlign (p).allPassHi.getFreq(), 2000.0, 1e-9);
    EXPECT_NEAR (width.splitter.getLoFreq(), 200.0, 1e-3) << "the band crossover stays";

    apply (p, "ir_bass_sep", 500.0f);
    EXPECT_NEAR (Access::bassThroughAlign (p).allPassLo.getFreq(), 500.0, 1e-9);
    EXPECT_NEAR (Access::bassThroughAlign (p).allPassHi.getFreq(), 2000.0, 1e-9);
}

// Every frequency reaching a coefficient stays below Nyquist, whether it is set while the device
// runs or before, and at rates where the parameters' ranges pass it: the rack stays stable.
TEST_F (CallbacksTest, FrequenciesAboveNyquistLeaveTheRackStable)
{
    for (const bool setBeforePrepare : { true, false })
    {
        SCOPED_TRACE (setBeforePrepare ? "set before prepare" : "set while running");
        QuarvoAudioProcessor p;
        const double rate = 8000.0;

        auto setExtremes = [&]
        {
            for (const char* prefix : { "format", "dirt", "ir", "width", "space" })
            {
                set (p, juce::String (prefix) + "_multi", 1.0f);
                set (p, juce::String (prefix) + "_hifreq", 5714.0f);
            }
            for (const char* lowId : { "format_lofreq", "dirt", "ir_lofreq", "width_lofreq", "space_lofreq" })
                set (p, lowId, 1632.0f);
            set (p, "master_locut", 15000.0f);
            set (p, "master_hicut", 20000.0f);
            set (p, "bass_mono", 320.0f);
            set (p, "ir_bass_sep", 1000.0f);
        };

        if (setBeforePrepare)
            setExtremes();
        p.prepareToPlay (rate, 512);
        if (! setBeforePrepare)
            setExtremes();

        testsupport::Block noise (512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < 32; ++b)
        {
            noise.fillNoise (0.5);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, (float) noise.channel (c)[(i + 37 * b) % 512]);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && std::isfinite (buffer.getSample (c, i));
                    peak = std::max (peak, std::abs (buffer.getSample (c, i)));
                }
        }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 2.0f);

        auto stable = [] (const AllPassFirstOrderStereo& section) { return std::abs (section.getCoefficient()) < 1.0; };
        for (auto type : allModuleTypes)
        {
            EXPECT_TRUE (stable (Access::moduleAlign (p, type).allPassLo)) << (int) type;
            EXPECT_TRUE (stable (Access::moduleAlign (p, type).allPassHi)) << (int) type;
        }
        EXPECT_TRUE (stable (Access::bassMonoAlign (p).allPassLo));
        EXPECT_TRUE (stable (Access::bassThroughAlign (p).allPassLo));
    }
}

//==============================================================================
// The Width module's own controls.
TEST_F (CallbacksTest, WidthBalanceKeepsTheNearSideAndFadesTheFarOne)
{
    QuarvoAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& width = dynamic_cast<WidthDspEffect&> (p.getModule (Type::Width));

    struct Case
    {
        float balance;
        double left, right;
    };
    for (const auto& c : { Case { -100.0f, 1.0, 0.0 }, Case { -30.0f, 1.0, 0.7 }, Case { 0.0f, 1.0, 1.0 },
                           Case { 25.0f, 0.75, 1.0 } })
    {
        apply (p, "width_balance", c.balance);
        EXPECT_NEAR (width.balancePanner.leftGain.getTargetValue(), c.left, 1e-9) << c.balance;
        EXPECT_NEAR (width.balancePanner.rightGain.getTargetValue(), c.right, 1e-9) << c.balance;
    }
}

//==============================================================================
// The Space module's own controls. They reach all four mode units, whatever the mode and band
// switch.
class SpaceCallbacksTest : public CallbacksTest
{
protected:
    SpaceCallbacksTest() { p.prepareToPlay (48000.0, 512); }

    // Runs one block of noise through the rack with the Space module fully wet in one mode.
    void runBlockInMode (int mode)
    {
        apply (p, "space_mode", (float) mode);
        apply (p, "space_mix", 100.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // Runs a parameter's callback as the update would, even with an unchanged value.
    void runCallback (const juce::String& id, float value)
    {
        for (const auto& record : p.getParameterRecords())
            if (record.paramID == id)
                record.callback (value);
    }

    QuarvoAudioProcessor p;
    SpaceDspEffect& space = dynamic_cast<SpaceDspEffect&> (p.getModule (Type::Space));
};

// Size: the hall takes 0.8 of it, the plate and the spring the room scale of that, the slapback
// a feedback of up to 0.99 in both lines; every engine is told to take it up.
TEST_F (SpaceCallbacksTest, SizeReachesEveryEngine)
{
    runBlockInMode (MultiVerb::hallMode);
    ASSERT_FALSE (space.fullBandUnit.hall.needsUpdate);

    struct Case
    {
        float size;
        double hallSize, roomScale, feedback;
    };
    for (const auto& c : { Case { 50.0f, 40.0, 0.7248, 0.495 }, Case { 0.0f, 0.0, 0.2, 0.0 }, Case { 100.0f, 80.0, 2.6265, 0.99 } })
    {
        SCOPED_TRACE (c.size);
        apply (p, "space_size", c.size);
        space.forEachModeUnit ([&c] (MultiVerb& unit) {
            EXPECT_NEAR (unit.hall.size, c.hallSize, 1e-12);
            EXPECT_NEAR (unit.plate.roomScale, c.roomScale, 5e-5);
            EXPECT_NEAR (unit.spring.roomScale, c.roomScale, 5e-5);
            EXPECT_TRUE (unit.hall.needsUpdate && unit.plate.needsUpdate && unit.spring.needsUpdate);
            EXPECT_NEAR (unit.slap.delayLeft.getFeedback(), c.feedback, 1e-12);
            EXPECT_NEAR (unit.slap.delayRight.getFeedback(), c.feedback, 1e-12);
        });
    }
}

// Stereo: the reverb's width, and the slapback's right delay up to 10 % longer than its left one,
// which the time sets; below a time of 20 the slapback leans right by the difference. The same
// value again leaves a glide in progress alone.
TEST_F (SpaceCallbacksTest, StereoSetsTheWidthAndTheSlapbackSpread)
{
    struct Case
    {
        float time, stereo;
        double leftMs, rightMs, pan;
    };
    for (const auto& c : { Case { 50.0f, 100.0f, 50.0, 55.0, 0.0 }, Case { 50.0f, 50.0f, 50.0, 52.5, 0.0 },
                           Case { 50.0f, 0.0f, 50.0, 50.0, 0.0 }, Case { 10.0f, 100.0f, 10.0, 11.0, 0.1 } })
    {
        SCOPED_TRACE (testing::Message() << "time " << c.time << " stereo " << c.stereo);
        apply (p, "space_main_intensity", c.time);
        apply (p, "space_stereo", c.stereo);
        EXPECT_EQ (space.stereoWidth, c.stereo / 100.0);
        space.forEachModeUnit ([&c] (MultiVerb& unit) {
            EXPECT_NEAR (unit.slap.delayLeftMs.getTargetValue(), c.leftMs, 1e-12);
            EXPECT_NEAR (unit.slap.delayRightMs.getTargetValue(), c.rightMs, 1e-12);
            EXPECT_NEAR (unit.slap.panner.pan, c.pan, 1e-12);
        });
    }

    apply (p, "space_main_intensity", 50.0f);
    apply (p, "space_stereo", 100.0f);
    runBlockInMode (MultiVerb::slapMode);
    apply (p, "space_stereo", 0.0f);
    runBlockInMode (MultiVerb::slapMode);
    auto& glide = space.fullBandUnit.slap.delayRightMs;
    ASSERT_TRUE (glide.isSmoothing());
    const double halfWay = glide.getCurrentValue();
    runCallback ("space_stereo", 0.0f);
    EXPECT_EQ (glide.getCurrentValue(), halfWay);
    runBlockInMode (MultiVerb::slapMode);
    EXPECT_FALSE (glide.isSmoothing()) << "done 20 ms after the first change, not restarted";
    EXPECT_EQ (glide.getCurrentValue(), 50.0);
}

TEST_F (SpaceCallbacksTest, DuckAndPredelayTakeTheirValues)
{
    for (const auto& [duck, thresholdDb] : { std::pair { 0.0f, 0.0 }, { 50.0f, -24.0 }, { 100.0f, -48.0 } })
    {
        apply (p, "space_duck", duck);
        EXPECT_EQ (space.ducker.thresholdDb, thresholdDb) << duck;
    }
    apply (p, "space_predelay", 37.0f);
    EXPECT_EQ (space.preDelayMs, 37.0);
}

// The cuts take the new frequency into their coefficients at the running rate and keep their
// memory; at 32 kHz the 20 kHz low cut is held below Nyquist and stays stable.
TEST_F (SpaceCallbacksTest, CutsRecomputeTheirCoefficientsAndKeepTheirMemory)
{
    runBlockInMode (MultiVerb::slapMode); // at time 0 the echo comes at once

    for (const char* id : { "space_lowpass", "space_highpass" })
    {
        SCOPED_TRACE (id);
        const bool isLowPass = juce::String (id) == "space_lowpass";
        auto& filter = isLowPass ? space.lowPass : space.highPass;
        const auto memory = filter.getState (0);
        ASSERT_NE (memory.y1, 0.0);

        apply (p, id, 5000.0f);
        const double hz = get (p, id);
        EXPECT_EQ (filter.getFreq(), hz);
        const auto expected = BiquadRBJ::calcCoeffs (isLowPass ? VazirEru::FilterIIR::lowPass : VazirEru::FilterIIR::highPass,
                                                     hz, 0.5, 0.0, 48000.0);
        EXPECT_EQ (filter.getCoefficients().b0, expected.b0);
        EXPECT_EQ (filter.getCoefficients().a1, expected.a1);
        EXPECT_EQ (filter.getState (0).y1, memory.y1);
        EXPECT_EQ (filter.getState (0).x2, memory.x2);
    }

    apply (p, "space_lowpass", 20000.0f);
    p.prepareToPlay (32000.0, 512);
    const auto& k = space.lowPass.getCoefficients();
    EXPECT_LT (std::abs (k.a2), 1.0);
    EXPECT_LT (std::abs (k.a1), 1.0 + k.a2);
}

//==============================================================================
// The ReAmp module's own controls.
class ReAmpCallbacksTest : public CallbacksTest
{
protected:
    ReAmpCallbacksTest()
    {
        p.prepareToPlay (48000.0, 512);
        apply (p, "ir_mix", 100.0f);  // the module starts at mix 0, and would not run its stages
    }

    QuarvoAudioProcessor p;
    IRDspEffect& reamp = dynamic_cast<IRDspEffect&> (p.getModule (Type::IR));
    MicMixer& mics = reamp.micMixer;
    IRMixer& speakers = reamp.irMixer;
};

// The room distance sets the room level (in single precision), the room reverb's size, time and
// damping, and the room gain with the balance the mix control stored; the mix control sets the
// close and room gains with the level the distance stored, whichever of the two moves last.
TEST_F (ReAmpCallbacksTest, RoomDistanceAndMicrophoneMixSetTheRoomAndTheGains)
{
    struct Case
    {
        float distance;
        double level, size, time, dampHz;
    };
    const Case cases[] {
        { 0.0f, 1.0, 25.0, 3.2, 20000.0 },
        { 50.0f, 1.4537845, 37.5, 11.674576, 2828.4271 },
        { 100.0f, 2.1134892, 50.0, 20.149153, 400.0 },
    };
    const double roomFactor = 0.6309573650360107;
    for (const bool mixFirst : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.distance << (mixFirst ? ", mix first" : ", distance first"));
            if (mixFirst)
                apply (p, "ir_near_far_mix", 30.0f);
            mics.roomVerb.needsUpdate = false;
            apply (p, "ir_far_dist", c.distance);
            if (! mixFirst)
                apply (p, "ir_near_far_mix", 30.0f);

            EXPECT_EQ (mics.roomFactor, roomFactor);
            EXPECT_NEAR (mics.roomLevel, c.level, 1e-6);
            EXPECT_EQ (mics.roomLevel, (double) (float) mics.roomLevel);
            EXPECT_NEAR (mics.roomVerb.size, c.size, 1e-6);
            EXPECT_NEAR (mics.roomVerb.time, c.time, 1e-6);
            EXPECT_TRUE (mics.roomVerb.needsUpdate);
            EXPECT_NEAR (mics.roomVerb.damping.freq, c.dampHz, 1e-3);
            EXPECT_NEAR (mics.micMix, 0.3, 1e-7);
            EXPECT_NEAR (mics.roomGain.getGainLinear(), roomFactor * mics.roomLevel * mics.micMix, 1e-12);
            EXPECT_NEAR (mics.closeGain.getGainLinear(), 1.0 - mics.micMix, 1e-12);
            apply (p, "ir_near_far_mix", 0.0f);
        }

    // The ends of the mix: the close microphone alone, the room alone.
    apply (p, "ir_near_far_mix", 0.0f);
    EXPECT_EQ (mics.roomGain.getGainLinear(), 0.0);
    EXPECT_EQ (mics.closeGain.getGainLinear(), 1.0);
    apply (p, "ir_near_far_mix", 100.0f);
    EXPECT_EQ (mics.closeGain.getGainLinear(), 0.0);
    EXPECT_NEAR (mics.roomGain.getGainLinear(), roomFactor * mics.roomLevel, 1e-12);
}

// The size picks the speaker through its two gains, and 0 switches the stage off (with the gains
// back on the small speaker). Between the two speakers the gains cross-fade over 0.05 s.
TEST_F (ReAmpCallbacksTest, SizePicksTheSpeakerThroughItsGainsAndZeroSwitchesTheStageOff)
{
    struct Case
    {
        float size;
        bool powered;
        float small, large;
    };
    for (const auto& c : { Case { 2.0f, true, 0.0f, 1.0f }, Case { 1.0f, true, 1.0f, 0.0f },
                           Case { 2.0f, true, 0.0f, 1.0f }, Case { 0.0f, false, 1.0f, 0.0f },
                           Case { 1.0f, true, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.size);
        const bool crossFades = speakers.getIsPowered() && c.powered && speakers.smallGain.getGainLinear() != c.small;
        apply (p, "ir_size", c.size);
        EXPECT_EQ (speakers.getIsPowered(), c.powered);
        EXPECT_EQ (speakers.smallGain.getGainLinear(), c.small);
        EXPECT_EQ (speakers.largeGain.getGainLinear(), c.large);

        juce::AudioBuffer<float> buffer (2, 2399);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        if (crossFades)
        {
            EXPECT_TRUE (speakers.smallGain.isSmoothing());
            EXPECT_TRUE (speakers.largeGain.isSmoothing());
            buffer.setSize (2, 1, false, false, true);
            p.processBlock (buffer, midi);
            EXPECT_FALSE (speakers.smallGain.isSmoothing());
            EXPECT_FALSE (speakers.largeGain.isSmoothing());
        }
        buffer.setSize (2, 4800, false, false, true);
        p.processBlock (buffer, midi);
    }
}

//==============================================================================
// The master gains and their link. Gains are checked as the linear targets the block applies.
class GainLinkTest : public CallbacksTest
{
protected:
    GainLinkTest() { p.prepareToPlay (48000.0, 512); }

    void move (const char* id, float dB) { apply (p, id, dB); }
    float in() { return get (p, "master_input"); }
    float out() { return get (p, "master_output"); }

    void expectGains (double inDb, double outDb)
    {
        EXPECT_NEAR (in(), inDb, 1e-4);
        EXPECT_NEAR (out(), outDb, 1e-4);
        EXPECT_NEAR (Access::inputGain (p), juce::Decibels::decibelsToGain (inDb), 1e-5);
        EXPECT_NEAR (Access::outputGain (p), juce::Decibels::decibelsToGain (outDb), 1e-5);
    }

    QuarvoAudioProcessor p;
};

TEST_F (GainLinkTest, MovingOneGainMovesTheOtherTheOtherWay)
{
    move ("master_output", -6.0f);
    move ("master_gain_link", 1.0f);
    EXPECT_DOUBLE_EQ (Access::gainLinkOffsetDb (p), 6.0);

    move ("master_input", 3.0f);
    EXPECT_NEAR (Access::gainLinkOffsetDb (p), 12.0, 1e-4);
    expectGains (3.0, -9.0);

    move ("master_input", 12.0f);
    expectGains (12.0, -18.0);

    move ("master_output", -12.0f);
    expectGains (6.0, -12.0);
}

// Held at the end of its range, the partner keeps the spacing it would have had, and comes back
// to it.
TEST_F (GainLinkTest, AClampedPartnerKeepsTheUnclampedSpacing)
{
    move ("master_output", 10.0f);
    move ("master_gain_link", 1.0f);

    move ("master_input", -10.0f);
    expectGains (-10.0, 12.0);
    EXPECT_NEAR (Access::gainLinkOffsetDb (p), -30.0, 1e-4);

    move ("master_input", 0.0f);
    expectGains (0.0, 10.0);

    move ("master_input", -10.0f);
    move ("master_output", 11.0f);
    EXPECT_NEAR (Access::gainLinkOffsetDb (p), -28.0, 1e-4);
    expectGains (-17.0, 11.0);
}

TEST_F (GainLinkTest, WithTheLinkOffEachGainFollowsOnlyItself)
{
    move ("master_input", -6.0f);
    expectGains (-6.0, 0.0);
    move ("master_output", 4.5f);
    expectGains (-6.0, 4.5);

    // Switching the link off again moves nothing.
    move ("master_gain_link", 1.0f);
    move ("master_gain_link", 0.0f);
    move ("master_input", -3.0f);
    expectGains (-3.0, 4.5);

    // The bottom of the range is silence.
    move ("master_input", -100.0f);
    EXPECT_EQ (Access::inputGain (p), 0.0);
}

// Either bypass takes both gains to unity; what the gains are set to meanwhile, the link
// included, takes effect when the last bypass is released.
TEST_F (GainLinkTest, BypassGivesUnityGainsAndKeepsTheMovesMadeMeanwhile)
{
    for (const char* bypass : { "master_bypass", "host_bypass" })
    {
        SCOPED_TRACE (bypass);
        move ("master_gain_link", 0.0f);
        move ("master_input", -12.0f);
        move ("master_output", 6.0f);
        move ("master_gain_link", 1.0f);

        move (bypass, 1.0f);
        EXPECT_FALSE (p.getIsPowered());
        EXPECT_EQ (Access::inputGain (p), 1.0);
        EXPECT_EQ (Access::outputGain (p), 1.0);

        move ("master_input", -6.0f);
        EXPECT_NEAR (out(), 0.0f, 1e-4) << "the link still moves the other parameter";
        EXPECT_EQ (Access::inputGain (p), 1.0);
        EXPECT_EQ (Access::outputGain (p), 1.0);

        move (bypass, 0.0f);
        EXPECT_TRUE (p.getIsPowered());
        expectGains (-6.0, 0.0);
    }

    // Both on: releasing one keeps the rack off.
    move ("master_bypass", 1.0f);
    move ("host_bypass", 1.0f);
    move ("master_bypass", 0.0f);
    EXPECT_FALSE (p.getIsPowered());
    EXPECT_EQ (Access::inputGain (p), 1.0);
    move ("host_bypass", 0.0f);
    EXPECT_TRUE (p.getIsPowered());
}

// A restored state brings both gains and the link at once. Whichever gain's callback runs first
// takes the spacing from the restored values and leaves the other as restored.
TEST_F (GainLinkTest, ARestoredStateKeepsBothGainsAsRestored)
{
    move ("master_input", 5.0f);
    move ("master_output", -2.0f);

    for (const bool outputFirst : { false, true })
    {
        SCOPED_TRACE (outputFirst ? "output first" : "input first");
        const float restoredIn = outputFirst ? -4.0f : -6.0f;
        const float restoredOut = -3.0f;
        if (outputFirst)
            set (p, "master_output", restoredOut);
        set (p, "master_input", restoredIn);
        if (! outputFirst)
            set (p, "master_output", restoredOut);
        set (p, "master_gain_link", 1.0f);
        Access::stateJustRestored (p) = true;

        p.getParameterManager().update();
        expectGains (restoredIn, restoredOut);
        EXPECT_NEAR (Access::gainLinkOffsetDb (p), restoredIn - restoredOut, 1e-4);
        EXPECT_FALSE (Access::stateJustRestored (p).load());

        // From then on the link mirrors.
        move ("master_input", restoredIn + 1.0f);
        expectGains (restoredIn + 1.0f, restoredOut - 1.0f);
        move ("master_gain_link", 0.0f);
    }
}

// Restored with the link off, the mark stays until a gain moves with the link on: that move only
// re-synchronises, and the link mirrors from the next one on.
TEST_F (GainLinkTest, ARestoreWithTheLinkOffWaitsForTheLink)
{
    set (p, "master_input", -8.0f);
    set (p, "master_output", 2.0f);
    Access::stateJustRestored (p) = true;
    p.getParameterManager().update();
    expectGains (-8.0, 2.0);
    EXPECT_TRUE (Access::stateJustRestored (p).load());

    move ("master_gain_link", 1.0f);
    move ("master_input", -5.0f);
    expectGains (-5.0, 2.0);
    EXPECT_FALSE (Access::stateJustRestored (p).load());
    EXPECT_NEAR (Access::gainLinkOffsetDb (p), -7.0, 1e-4);

    move ("master_input", -4.0f);
    expectGains (-4.0, 1.0);
}

//==============================================================================
// The link's partner move happens on the thread that runs the callbacks, whichever thread moved
// the first gain: the editor on the message thread or a host automating on its audio thread. The
// sound follows there at once, without a lock (the guard counts the framework's locks too); the
// partner's parameter, and so every listener of it (a control's attachment posts a message, which
// may allocate and locks), and the state tree follow on the message thread, and the partner's own
// callback does not move the first gain back. The audio thread allocates nothing for it.
TEST_F (GainLinkTest, TheLinkRunsOnTheAudioThreadAndThePartnersListenersHearItOnTheMessageThread)
{
    const juce::String inputId ("master_input");
    auto state = p.getStateTree();
    move ("master_gain_link", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    struct HeardOn : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override
        {
            heard += 1;
            offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        }
        std::atomic<int> heard { 0 }, offMessageThread { 0 };
    } outputListener;
    auto& tree = *p.getParameterManager().getAPVTS();
    tree.addParameterListener ("master_output", &outputListener);

    for (const bool movedByHost : { false, true })
    {
        SCOPED_TRACE (movedByHost ? "host automation" : "editor");
        const float target = movedByHost ? -9.0f : -3.0f;
        const float outBefore = out();
        if (! movedByHost)
            set (p, inputId, target);
        state.removeProperty (QuarvoAudioProcessor::hasChangedId, nullptr);

        std::thread audio ([&]
                           {
                               buffer.clear();
                               // The host's own call, with whatever locks the framework takes in it.
                               if (movedByHost)
                                   p.getParameterManager().setValue (inputId, target, true);
                               testsupport::RealtimeGuard guard;
                               p.processBlock (buffer, midi);
                           });
        audio.join();

        EXPECT_NEAR (Access::inputGain (p), juce::Decibels::decibelsToGain ((double) target), 1e-5);
        EXPECT_NEAR (Access::outputGain (p), juce::Decibels::decibelsToGain ((double) -target), 1e-5);
        EXPECT_EQ (out(), outBefore) << "not written off the message thread";
        EXPECT_FALSE (state.hasProperty (QuarvoAudioProcessor::hasChangedId)) << "not written off the message thread";

        // The framework copies a parameter into the tree from a timer of its own, at its own pace.
        const auto treeOutput = [&] { return (float) state.getChildWithProperty ("id", "master_output")["value"]; };
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&]
        {
            return std::abs (out() + target) < 1e-4f && (bool) state[QuarvoAudioProcessor::hasChangedId]
                   && std::abs (treeOutput() + target) < 1e-4f;
        }));
        expectGains (target, -target);
        EXPECT_TRUE ((bool) state[QuarvoAudioProcessor::hasChangedId]);
        EXPECT_NEAR (treeOutput(), -target, 1e-4) << "the framework's copy in the tree follows too";

        // The partner's callback stayed out of it: the next block moves nothing back.
        std::thread next ([&]
                          {
                              testsupport::RealtimeGuard guard;
                              p.processBlock (buffer, midi);
                          });
        next.join();
        expectGains (target, -target);
    }

    EXPECT_EQ (outputListener.heard.load(), 2);
    EXPECT_EQ (outputListener.offMessageThread.load(), 0);
    tree.removeParameterListener ("master_output", &outputListener);

    // A state saved before the message loop ran keeps the partner's move.
    set (p, inputId, -5.0f);
    std::thread audio ([&] { p.processBlock (buffer, midi); });
    audio.join();
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    EXPECT_NEAR (out(), 5.0f, 1e-4);
}

// A state restored before the message thread has caught up with a link move replaces that move:
// the restored gains stay as restored (here with the link off, so nothing moves them again).
TEST_F (GainLinkTest, ARestoreDropsALinkMoveStillWaiting)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    move ("master_gain_link", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto runBlockOnAudioThread = [&] (float hostMovesInputTo)
    {
        std::thread audio ([&]
                           {
                               if (! std::isnan (hostMovesInputTo))
                                   p.getParameterManager().setValue ("master_input", hostMovesInputTo, true);
                               p.processBlock (buffer, midi);
                           });
        audio.join();
    };

    runBlockOnAudioThread (-6.0f);
    ASSERT_TRUE (p.applyState (saved.getData(), (int) saved.getSize()));
    runBlockOnAudioThread (std::numeric_limits<float>::quiet_NaN());
    testsupport::drainMessageLoop();
    expectGains (0.0, 0.0);
}

//==============================================================================
// Every callback that runs on the audio thread allocates nothing: all 114 parameters changed at
// once, with the gain link moving its partner, and back.
TEST_F (CallbacksTest, NoCallbackAllocatesOnTheAudioThread)
{
    QuarvoAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    auto runBlockOnAudioThread = [&]
    {
        std::thread audio ([&]
                           {
                               buffer.clear();
                               testsupport::RealtimeGuard guard;
                               p.processBlock (buffer, midi);
                           });
        audio.join();
    };

    set (p, "master_gain_link", 1.0f);
    runBlockOnAudioThread();

    for (const bool toProbe : { true, false })
    {
        for (const auto& row : everyParameter())
        {
            auto* param = p.getParameterManager().getParam (row.id);
            const float normalised = param->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
            param->setValueNotifyingHost (toProbe ? normalised : param->getDefaultValue());
        }
        runBlockOnAudioThread();
        runBlockOnAudioThread();
    }
}
