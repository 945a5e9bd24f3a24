/*
 * Tests of how the processor saves and restores its state, covering round trips, refusal of
 * corrupt input, normalising usable input, stripping stray and junk data, crossover pairs, module
 * resets and the default preset loaded at construction. The fixture's helpers read and write
 * parameters through the parameter manager in their own units. They also turn a processor's state
 * into bytes with getStateInformation and parse those bytes back into a tree. Going through bytes
 * means each check sees exactly what a host would store. Some tests write preset files into the
 * preset root directory, which the fixture deletes after every test, because a new processor reads
 * "Basic/BA Default.kqp" from there.
 */
#include "PluginProcessor/PluginProcessor.h"

#include "support/CapturingLogger.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace
{
using Type = PelboDspEffect::Type;

// A low and a high crossover frequency in the units the parameter manager takes, such as 200 and
// 2000.
struct Pair
{
    float low, high;
};
// The low and high parameter ids of each module's crossover. The module reset test indexes this
// with a module type, so the rows must keep the type order Format, Dirt, IR, Width, Space (0 to
// 4), as the order {3,1,4,0,2} → Width, Dirt, Space, Format, IR in the round trip test also shows.
const std::pair<const char*, const char*> crossoverIds[] {
    { "format_lofreq", "format_hifreq" }, { "dirt", "dirt_hifreq" }, { "ir_lofreq", "ir_hifreq" },
    { "width_lofreq", "width_hifreq" },   { "space_lofreq", "space_hifreq" },
};

// Values pass a logarithmic mapping on their way into a crossover parameter.
void expectCloseTo (float actual, float expected, const juce::String& what)
{
    // The tolerance is relative plus a small absolute floor: for 2000 it is 0.2 + 0.00001, and for
    // 0 it is 0.00001.
    EXPECT_NEAR (actual, expected, 1.0e-4f * std::abs (expected) + 1.0e-5f) << what;
}

// The same tree, but for numbers that a float parameter cannot take back exactly.
void expectEquivalent (const juce::ValueTree& actual, const juce::ValueTree& expected)
{
    // Types, property names and children are compared by index, so the two trees must also agree
    // on the order of properties and children.
    ASSERT_EQ (actual.getType(), expected.getType());
    ASSERT_EQ (actual.getNumProperties(), expected.getNumProperties()) << actual.getType().toString();
    for (int i = 0; i < expected.getNumProperties(); ++i)
    {
        const auto name = expected.getPropertyName (i);
        ASSERT_EQ (actual.getPropertyName (i), name);
        const auto& a = actual[name];
        const auto& e = expected[name];
        // Only doubles get slack, relative to the expected value, so an expected 0.0 must come
        // back exactly; on failure the message names the parameter by its "id".
        if (e.isDouble())
            EXPECT_NEAR ((double) a, (double) e, 1.0e-6 * std::abs ((double) e)) << expected["id"].toString();
        else
            EXPECT_TRUE (a.equalsWithSameType (e)) << name.toString() << ": " << a.toString() << " vs " << e.toString();
    }
    // Same child count first, then each child in order, recursively.
    ASSERT_EQ (actual.getNumChildren(), expected.getNumChildren());
    for (int i = 0; i < expected.getNumChildren(); ++i)
        expectEquivalent (actual.getChild (i), expected.getChild (i));
}

class ProcessorStateTest : public ::testing::Test
{
protected:
    // Preset files written by one test (Bright, Mine, Damaged, BA Default) are removed here, or a
    // later processor would start on them. The destructor body runs before the gui member is
    // destroyed, so JUCE is still initialised while the files are deleted.
    ~ProcessorStateTest() override { QuarvoAudioProcessor::getPresetRootDirectory().deleteRecursively(); }

    // The value is in the parameter's own range (for example 0 to 100 for dirt_mix), not
    // normalised.
    static void set (QuarvoAudioProcessor& p, const juce::String& id, float value)
    {
        p.getParameterManager().setValue (id, value, true);
    }

    static float value (QuarvoAudioProcessor& p, const juce::String& id) { return p.getParameterManager().getValue (id); }

    // Fills a fresh block with exactly what the processor would hand a host.
    static juce::MemoryBlock bytesOf (QuarvoAudioProcessor& p)
    {
        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        return bytes;
    }

    // Parsed from the saved bytes rather than read from the live tree, so only what survives
    // serialisation is seen.
    static juce::ValueTree stateOf (QuarvoAudioProcessor& p)
    {
        const auto bytes = bytesOf (p);
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    // Searches only the top-level children and returns the first match, or an invalid tree if none
    // matches. The result shares its data with the tree it came from, so a setProperty on it edits
    // that tree in place.
    static juce::ValueTree parameterChild (const juce::ValueTree& state, const juce::String& id)
    {
        for (const auto& child : state)
            if (child["id"].toString() == id)
                return child;
        return {};
    }

    // Serialises the edited tree and returns applyState's verdict, true when the state was
    // accepted.
    static bool apply (QuarvoAudioProcessor& p, const juce::ValueTree& state)
    {
        const auto bytes = testsupport::bytesOf (state);
        return p.applyState (bytes.getData(), (int) bytes.getSize());
    }

    // Low first, so that the crossover rule never bends what is set.
    static void setPairs (QuarvoAudioProcessor& p, Pair pair)
    {
        for (const auto& [low, high] : crossoverIds)
        {
            set (p, high, 20000.0f);
            set (p, low, pair.low);
            set (p, high, pair.high);
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

// Every parameter, the module order and the current preset come back in another processor, and
// it writes back the same tree; its audio then follows the restored order.
TEST_F (ProcessorStateTest, StateRoundTripsParametersOrderAndCurrentPreset)
{
    // The first processor gets a current preset by saving its defaults as "Basic/Bright.kqp",
    // rescanning and loading that file, so the round trip also has a preset to carry.
    QuarvoAudioProcessor first;
    const auto presetFile = QuarvoAudioProcessor::getPresetRootDirectory().getChildFile ("Basic/Bright.kqp");
    presetFile.getParentDirectory().createDirectory();
    const auto defaults = bytesOf (first);
    presetFile.replaceWithData (defaults.getData(), defaults.getSize());
    first.getPresetManager().rescanAndUpdate();
    ASSERT_TRUE (first.getPresetManager().loadPreset (first.getPresetManager().createPresetFromFile (presetFile)));

    // A fixed seed keeps the run repeatable, and each parameter gets its own normalised value
    // between 0.1 and 0.9, away from both ends of its range.
    juce::Random random (7);
    for (auto* parameter : first.getParameters())
        parameter->setValueNotifyingHost (0.1f + 0.8f * random.nextFloat());
    // A running rack, so that the restored order is carried out below.
    set (first, "master_bypass", 0.0f);
    // The random pass may have switched either bypass on, so both are turned off after it.
    set (first, "host_bypass", 0.0f);
    // The order is written straight into the state tree, listing a module type for each slot.
    first.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 3, 1, 4, 0, 2 }, nullptr);

    const auto saved = bytesOf (first);
    QuarvoAudioProcessor second;
    ASSERT_TRUE (second.applyState (saved.getData(), (int) saved.getSize()));

    for (auto* parameter : first.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        // Compared with a tolerance, because the values pass a logarithmic mapping on the way back
        // in.
        expectCloseTo (value (second, id), value (first, id), id);
    }
    EXPECT_EQ (second.getOrderArray(), (juce::Array<juce::var> { 3, 1, 4, 0, 2 }));
    EXPECT_EQ (second.getPresetManager().getCurrentPreset(), first.getPresetManager().getCurrentPreset());
    EXPECT_EQ (second.getPresetManager().getCurrentPreset().getPresetName().toString(), "Bright");
    // The restored processor must also write back the same tree it was given.
    expectEquivalent (stateOf (second), stateOf (first));

    second.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    // The restored order is carried out only once audio runs, so blocks of silence are processed
    // before the slots are checked.
    for (int b = 0; b < 20; ++b)
    {
        silence.clear();
        second.processBlock (silence, midi);
    }
    // Order {3, 1, 4, 0, 2} read as types: slot 0 holds type 3 (Width), slot 1 type 1 (Dirt), and
    // so on.
    const Type expected[] { Type::Width, Type::Dirt, Type::Space, Type::Format, Type::IR };
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ (second.getModuleInSlot (slot).getType(), expected[slot]) << slot;
}

// A save right after a control move keeps the move, and a preset save leaves the preset unchanged
// in the file and live until the next move.
TEST_F (ProcessorStateTest, SavesWriteTheLatestValuesAndThePresetHandshake)
{
    QuarvoAudioProcessor processor;
    set (processor, "dirt_mix", 37.0f);
    // No flush is needed between the set and the save for the new value to appear.
    EXPECT_FLOAT_EQ ((float) parameterChild (stateOf (processor), "dirt_mix")["value"], 37.0f);

    const auto file = QuarvoAudioProcessor::getPresetUserDirectory().getChildFile ("Mine.kqp");
    ASSERT_TRUE (processor.getPresetManager().savePreset (file));
    const auto inFile = testsupport::treeInFile (file);
    // The file is written with the changed mark false, so loading it later starts clean.
    EXPECT_FALSE ((bool) inFile[QuarvoAudioProcessor::hasChangedId]);
    EXPECT_FLOAT_EQ ((float) parameterChild (inFile, "dirt_mix")["value"], 37.0f);
    // The live mark is cleared by the save as well.
    EXPECT_FALSE ((bool) processor.getStateTree()[QuarvoAudioProcessor::hasChangedId]);

    set (processor, "format_tone", 20.0f);
    // Any later move sets the mark again.
    EXPECT_TRUE ((bool) processor.getStateTree()[QuarvoAudioProcessor::hasChangedId]);
}

// Outside bytes that are no state of this processor are refused, report it and leave the state
// exactly as it was; this covers the wrapper's path and the preset library's.
TEST_F (ProcessorStateTest, CorruptStatesAreRefusedAndChangeNothing)
{
    QuarvoAudioProcessor processor;
    set (processor, "dirt_mix", 42.0f);
    const auto good = bytesOf (processor);
    const auto goodTree = stateOf (processor);

    // Each edit works on a deep copy, so goodTree stays untouched for the other cases.
    const auto edited = [&goodTree] (const std::function<void (juce::ValueTree&)>& edit)
    {
        auto tree = goodTree.createCopy();
        edit (tree);
        return testsupport::bytesOf (tree);
    };
    // Removed first: the tree takes a value that compares equal to the one it holds as no change.
    const auto withOrder = [&edited] (juce::var order)
    {
        return edited ([order] (juce::ValueTree& t)
                       {
                           t.removeProperty (QuarvoAudioProcessor::processorOrderId, nullptr);
                           t.setProperty (QuarvoAudioProcessor::processorOrderId, order, nullptr);
                       });
    };
    const auto withValue = [&edited] (juce::var v)
    {
        return edited ([v] (juce::ValueTree& t)
                       {
                           // Each child is a handle into the copied tree, so setting "value" here
                           // edits the copy.
                           for (auto child : t)
                               if (child["id"].toString() == "width_tone")
                                   child.setProperty ("value", v, nullptr);
                       });
    };

    juce::MemoryBlock hugeCount (good);
    // The final byte of the stream is the last child's child count. Marking it as four bytes long
    // and appending four bytes makes the count claim far more children than the stream holds.
    static_cast<char*> (hugeCount.getData())[good.getSize() - 1] = 0x04; // the last child count, four bytes long
    hugeCount.append ("\xff\xff\xff\x7f", 4);

    using Array = juce::Array<juce::var>;
    // Every case must be refused. An order must be an array of five module types 0 to 4, each used
    // once and given as numbers. A parameter value must be a finite number.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "one byte", juce::MemoryBlock ("Q", 1) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() - 9) },
        { "a foreign root", testsupport::bytesOf (juce::ValueTree ("preferences")) },
        { "a child count far beyond the bytes", hugeCount },
        { "no order", edited ([] (juce::ValueTree& t) { t.removeProperty (QuarvoAudioProcessor::processorOrderId, nullptr); }) },
        { "an order that is a number", withOrder (3) },
        { "four modules", withOrder (Array { 0, 1, 2, 3 }) },
        { "six modules", withOrder (Array { 0, 1, 2, 3, 4, 0 }) },
        { "a module twice", withOrder (Array { 0, 1, 1, 3, 4 }) },
        { "a type out of range", withOrder (Array { 0, 1, 2, 3, 5 }) },
        { "a negative type", withOrder (Array { 0, 1, 2, 3, -4 }) },
        { "a fractional type", withOrder (Array { 0, 1, 2, 3, 4.5 }) },
        { "types as text", withOrder (Array { "0", "1", "2", "3", "4" }) },
        { "a NaN value", withValue (std::numeric_limits<double>::quiet_NaN()) },
        { "an infinite value", withValue (-std::numeric_limits<double>::infinity()) },
        { "a value that is text", withValue ("loud") },
    };

    // The whole saved state is compared, so parameters, order, changed mark and current preset are
    // all covered.
    const auto before = bytesOf (processor);

    for (const auto& [what, bytes] : cases)
    {
        EXPECT_FALSE (processor.applyState (bytes.getData(), (int) bytes.getSize())) << what;
        // setStateInformation returns nothing, so the only sign of refusal is that the saved bytes
        // stay as they were after both calls.
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (bytesOf (processor), before) << what;
    }

    // The preset library hears of the refusal and keeps its current preset.
    const auto file = QuarvoAudioProcessor::getPresetUserDirectory().getChildFile ("Damaged.kqp");
    // Module 4 five times is refused like "a module twice".
    const auto damaged = withOrder (Array { 4, 4, 4, 4, 4 });
    file.replaceWithData (damaged.getData(), damaged.getSize());
    auto& presets = processor.getPresetManager();
    presets.rescanAndUpdate();
    const auto currentBefore = presets.getCurrentPreset();
    // A refused preset load returns false and neither moves the current preset nor changes the
    // processor's state.
    EXPECT_FALSE (presets.loadPreset (presets.createPresetFromFile (file)));
    EXPECT_EQ (presets.getCurrentPreset(), currentBefore);
    EXPECT_EQ (bytesOf (processor), before);
}

// What a state can hold and still be used is brought into shape: values into their ranges,
// parameters this processor does not have (or has met already) dropped, the order stored as
// plain ints and the changed mark as a bool.
TEST_F (ProcessorStateTest, UsableStatesAreBroughtIntoShape)
{
    QuarvoAudioProcessor source;
    auto tree = stateOf (source);
    // 250 lies above dirt_mix's range and is expected back as 100, and -1e9 for width_tone as
    // -100.
    parameterChild (tree, "dirt_mix").setProperty ("value", 250.0, nullptr);
    parameterChild (tree, "width_tone").setProperty ("value", -1.0e9, nullptr);
    // An id no parameter has, so it must be dropped.
    juce::ValueTree stranger ("PARAM");
    stranger.setProperty ("id", "no_such_parameter", nullptr).setProperty ("value", 1.0, nullptr);
    tree.appendChild (stranger, nullptr);
    // A second dirt_mix child after the first: it is dropped, so the first value (250, clamped to
    // 100) wins over 5.
    juce::ValueTree duplicate ("PARAM");
    duplicate.setProperty ("id", "dirt_mix", nullptr).setProperty ("value", 5.0, nullptr);
    tree.appendChild (duplicate, nullptr);
    tree.removeProperty (QuarvoAudioProcessor::processorOrderId, nullptr);
    // Whole doubles are accepted as module types and written back as ints, unlike 4.5, which is
    // refused.
    tree.setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 4.0, 3.0, 2.0, 1.0, 0.0 }, nullptr);
    // With the mark missing, the restore must still write it, as a bool false.
    tree.removeProperty (QuarvoAudioProcessor::hasChangedId, nullptr);

    QuarvoAudioProcessor processor;
    ASSERT_TRUE (apply (processor, tree));

    EXPECT_FLOAT_EQ (value (processor, "dirt_mix"), 100.0f);
    EXPECT_FLOAT_EQ (value (processor, "width_tone"), -100.0f);

    const auto state = stateOf (processor);
    EXPECT_FALSE (parameterChild (state, "no_such_parameter").isValid());
    // A child count equal to the parameter count shows that the stranger and the duplicate are
    // both gone and that nothing else was added.
    EXPECT_EQ (state.getNumChildren(), ParameterTable::numParameters);
    EXPECT_FLOAT_EQ ((float) parameterChild (state, "dirt_mix")["value"], 100.0f);
    const auto* order = state[QuarvoAudioProcessor::processorOrderId].getArray();
    ASSERT_NE (order, nullptr);
    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_TRUE (order->getReference (slot).isInt());
        EXPECT_EQ ((int) order->getReference (slot), 4 - slot);
    }
    EXPECT_TRUE (state[QuarvoAudioProcessor::hasChangedId].isBool());
    EXPECT_FALSE ((bool) state[QuarvoAudioProcessor::hasChangedId]) << "a restore is no change";
}

// The framework binds every top-level child that has an "id" to that parameter, whatever its
// type: a stray child must not reach a parameter, or one NaN silences the whole output. Children
// of unknown types are dropped, and a known child that is no parameter loses its "id".
TEST_F (ProcessorStateTest, StrayChildrenNeverReachAParameter)
{
    QuarvoAudioProcessor processor;
    set (processor, "dirt_tone", 20.0f);
    set (processor, "dirt_mix", 60.0f);
    const auto good = stateOf (processor);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* type;
        const char* id;
        juce::var value;
    };
    // Unknown types (including "param" and "PARAMS", which differ from "PARAM" only by case or a
    // letter) must be dropped, and "Curr_Preset" is a known type that must only lose its "id".
    // Values cover NaN, both infinities, an out-of-range number and text.
    const Case cases[] {
        { "Extra", "dirt_tone", nan },
        { "param", "master_output", infinity },
        { "PARAMS", "space_lofreq", -infinity },
        { "Extra", "dirt_mix", 1.0e9 },
        { "Extra", "dirt_mix", "loud" },
        { "Curr_Preset", "dirt_tone", nan },
    };

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    juce::Random noise (5);

    for (const auto& c : cases)
    {
        const juce::String what = juce::String (c.type) + " " + c.id + " = " + c.value.toString();
        auto tree = good.createCopy();
        // For "Curr_Preset" this reuses the tree's existing child of that type if it holds one,
        // and otherwise appends a new child.
        auto stray = tree.getOrCreateChildWithName (c.type, nullptr);
        // Gives the stray a preset file path, so the "Curr_Preset" case looks like a real preset
        // child.
        stray.setProperty ("Curr_File", "/elsewhere/Bright.kqp", nullptr);
        stray.setProperty ("id", c.id, nullptr).setProperty ("value", c.value, nullptr);

        // A state with strays is still accepted; the strays are removed, not the whole state
        // refused.
        ASSERT_TRUE (apply (processor, tree)) << what;

        EXPECT_FLOAT_EQ (value (processor, "dirt_tone"), 20.0f) << what;
        EXPECT_FLOAT_EQ (value (processor, "dirt_mix"), 60.0f) << what;
        // Every parameter must stay finite and within its range, not only the one the stray named.
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged->getNormalisableRange();
            const float v = value (processor, ranged->getParameterID());
            EXPECT_TRUE (std::isfinite (v) && v >= range.start && v <= range.end) << what << ": " << ranged->getParameterID();
        }
        for (const auto& child : stateOf (processor))
        {
            // Afterwards only parameter children carry an "id".
            EXPECT_TRUE (child.hasType ("PARAM") || child.hasType (PresetManager::CurrPresetTreeId)) << what;
            EXPECT_TRUE (child.hasType ("PARAM") || ! child.hasProperty ("id")) << what;
        }

        // Four blocks of noise between -0.5 and 0.5. A NaN that reached a parameter would turn the
        // output non-finite.
        for (int b = 0; b < 4; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, noise.nextFloat() - 0.5f);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << what;
        }
    }
}

// Junk another program (or a damaged file) put into a state does not stay: the restored state,
// and so every later save, holds only what this processor writes, however much junk there was.
// The root's junk is written straight as bytes: a tree with that many properties takes seconds
// to build.
TEST_F (ProcessorStateTest, JunkInAStateIsNotKept)
{
    QuarvoAudioProcessor source;
    set (source, "dirt_mix", 60.0f);
    auto tree = stateOf (source);
    // A current-preset child is added so that junk on that child type is also checked.
    tree.getOrCreateChildWithName (PresetManager::CurrPresetTreeId, nullptr)
        .setProperty (PresetManager::CurrPresetFileId, "/presets/User/Bright.kqp", nullptr)
        .setProperty (PresetManager::CurrPresetCatId, "User", nullptr);

    // Each child gets a junk property of 100 characters and a junk child, both of which must be
    // gone after the restore.
    for (auto child : tree)
    {
        child.setProperty ("junk", juce::String::repeatedString ("x", 100), nullptr);
        child.appendChild (juce::ValueTree ("Junk").setProperty ("more", 1, nullptr), nullptr);
    }

    constexpr int numRootJunk = 90000;
    juce::MemoryOutputStream bytes;
    bytes.writeString (tree.getType().toString());
    // The property count covers the junk and the real properties, which are written after the
    // junk. The layout follows the tree's binary form: type name, property count, name and value
    // pairs, child count, children.
    bytes.writeCompressedInt (numRootJunk + tree.getNumProperties());
    for (int i = 0; i < numRootJunk; ++i)
    {
        bytes.writeString ("junk" + juce::String (i));
        juce::var (i).writeToStream (bytes);
    }
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        bytes.writeString (tree.getPropertyName (i).toString());
        tree[tree.getPropertyName (i)].writeToStream (bytes);
    }
    bytes.writeCompressedInt (tree.getNumChildren());
    for (const auto& child : tree)
        child.writeToStream (bytes);

    QuarvoAudioProcessor processor;
    // Junk does not make the state unusable; it is accepted and cleaned.
    ASSERT_TRUE (processor.applyState (bytes.getData(), (int) bytes.getDataSize()));
    EXPECT_FLOAT_EQ (value (processor, "dirt_mix"), 60.0f);

    const auto state = stateOf (processor);
    // Each type maps to the only property names the processor writes for it.
    const std::map<juce::String, juce::StringArray> written {
        { "Quarvo", { "processor_order", "has_changed" } },
        { "PARAM", { "id", "value" } },
        { "Curr_Preset", { "Curr_File", "Curr_Cat" } },
    };
    const auto expectOnlyWritten = [&written] (const juce::ValueTree& t)
    {
        // at() throws for a type missing from the map, so an unexpected child type fails the test
        // too.
        const auto& names = written.at (t.getType().toString());
        for (int i = 0; i < t.getNumProperties(); ++i)
            EXPECT_TRUE (names.contains (t.getPropertyName (i).toString())) << t.getType().toString() << ": " << t.getPropertyName (i).toString();
        // The root holds the parameters plus the current-preset child, and no other child holds
        // any children, so every "Junk" child is gone.
        EXPECT_EQ (t.getNumChildren(), t.hasType ("Quarvo") ? ParameterTable::numParameters + 1 : 0) << t.getType().toString();
    };

    ASSERT_EQ (state.getNumProperties(), 2);
    expectOnlyWritten (state);
    for (const auto& child : state)
        expectOnlyWritten (child);
}

// The framework sets the parameters one by one; a stored pair must not be bent by the partner
// value that happens to be current when its first half arrives.
TEST_F (ProcessorStateTest, CrossoverPairsComeBackExactlyWhateverPairWasThere)
{
    struct Case
    {
        Pair current, stored;
    };
    // In the second case the stored low 1000 lies above the current high 400. In the third, the
    // stored high 300 lies below the current low 1500, which would need a high of at least 5250.
    const Case cases[] {
        { { 200.0f, 2000.0f }, { 900.0f, 4000.0f } },  // the stored low above the current high / 3.5
        { { 100.0f, 400.0f }, { 1000.0f, 5000.0f } },
        { { 1500.0f, 5714.0f }, { 75.0f, 300.0f } },
    };

    for (const auto& c : cases)
    {
        QuarvoAudioProcessor source, processor;
        setPairs (source, c.stored);
        setPairs (processor, c.current);

        // The order in which the framework sets the parameters is its own, so both halves of each
        // pair must survive whichever arrives first.
        ASSERT_TRUE (apply (processor, stateOf (source)));

        for (const auto& [low, high] : crossoverIds)
        {
            expectCloseTo (value (processor, low), c.stored.low, low);
            expectCloseTo (value (processor, high), c.stored.high, high);
        }
    }
}

// Only a foreign or hand-edited state holds a pair closer than the rule allows. It is moved into
// the rule once the restore is done, so the host and the sliders show what the audio uses.
TEST_F (ProcessorStateTest, APairThatBreaksTheRuleIsMovedIntoItOnce)
{
    struct Case
    {
        Pair stored, expected;
    };
    // Worked numbers: a low of 1000 under a high of 2000 drops to 2000 / 3.5 ≈ 571.4. A low of 30
    // becomes 70. A reversed pair becomes 70 and 70 × 3.5 = 245.
    const Case cases[] {
        { { 1000.0f, 2000.0f }, { 2000.0f / 3.5f, 2000.0f } },
        { { 30.0f, 10000.0f }, { 70.0f, 20000.0f / 3.5f } },
        { { 500.0f, 100.0f }, { 70.0f, 245.0f } },
    };

    for (const auto& c : cases)
    {
        QuarvoAudioProcessor processor;
        auto tree = stateOf (processor);
        for (const auto& [low, high] : crossoverIds)
        {
            parameterChild (tree, low).setProperty ("value", c.stored.low, nullptr);
            parameterChild (tree, high).setProperty ("value", c.stored.high, nullptr);
        }

        ASSERT_TRUE (apply (processor, tree));

        for (const auto& [low, high] : crossoverIds)
        {
            // Each value is checked both in the parameter manager and as the host reads it from
            // the parameter, so the two must agree.
            for (const auto& [id, expected] : { std::pair { low, c.expected.low }, std::pair { high, c.expected.high } })
            {
                expectCloseTo (value (processor, id), expected, id);
                auto* parameter = processor.getParameterManager().getParam (id);
                expectCloseTo (parameter->convertFrom0to1 (parameter->getValue()), expected, juce::String (id) + " as the host sees it");
            }
        }
        // Moving a pair into the rule during a restore does not count as a change.
        EXPECT_FALSE ((bool) processor.getStateTree()[QuarvoAudioProcessor::hasChangedId]);
    }
}

// A reset sets exactly the module's own parameters back (19, 19, 24, 19, 23 of them), the
// crossovers to 200 and 2000 Hz whatever pair stood there, and nothing of the master section.
TEST_F (ProcessorStateTest, ModuleResetRestoresTheModuleAndLeavesTheRestAlone)
{
    const std::pair<Type, int> cases[] {
        { Type::Format, 19 }, { Type::Dirt, 19 }, { Type::IR, 24 }, { Type::Width, 19 }, { Type::Space, 23 },
    };

    for (const auto& [type, count] : cases)
    {
        SCOPED_TRACE ((int) type);
        QuarvoAudioProcessor processor;
        // Each parameter is pushed to the side away from its default, so that every one differs
        // from its default, as the next loop asserts.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        // 100 and 400 differ from the reset pair, so the crossover reset is visible.
        setPairs (processor, { 100.0f, 400.0f });
        // Cleared here so that the check at the end proves the reset itself sets the changed mark.
        processor.getStateTree().removeProperty (QuarvoAudioProcessor::hasChangedId, nullptr);

        std::map<juce::String, float> before;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
            before[ranged->getParameterID()] = ranged->getValue();
        }

        processor.resetModuleParamsToDefault (type);

        int reset = 0;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& id = ranged->getParameterID();
            // Exact comparison: a parameter the reset did not touch keeps its value bit for bit,
            // so only the parameters the reset changed are counted.
            if (ranged->getValue() == before[id])
                continue;
            ++reset;
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << id;
            EXPECT_FALSE (id.startsWith ("master_") || id == "host_bypass") << id;
        }
        EXPECT_EQ (reset, count);

        // The row for this module type, which relies on crossoverIds following the type order.
        const auto& [low, high] = crossoverIds[(size_t) type];
        expectCloseTo (value (processor, low), 200.0f, low);
        expectCloseTo (value (processor, high), 2000.0f, high);
        EXPECT_TRUE ((bool) processor.getStateTree()[QuarvoAudioProcessor::hasChangedId]);
    }

    testsupport::CapturingLogger log;
    QuarvoAudioProcessor processor;
    set (processor, "format_mix", 10.0f);
    // 7 is no module type: nothing may change and an assertion must be logged.
    processor.resetModuleParamsToDefault (static_cast<Type> (7));
    EXPECT_FLOAT_EQ (value (processor, "format_mix"), 10.0f);
    EXPECT_TRUE (log.sawAssertion());
}

// A new processor starts on "Basic/BA Default.kqp" when it is there: its values, its order (the
// audio takes it once it runs) and it as the current preset. A damaged one leaves the defaults.
TEST_F (ProcessorStateTest, ConstructionStartsOnTheDefaultPreset)
{
    juce::MemoryBlock preset;
    {
        // The source is destroyed before the file is written, so it never reads the preset it
        // produces. Order {4,3,2,1,0} puts Format (type 0) in slot 4.
        QuarvoAudioProcessor source;
        set (source, "dirt_mix", 37.0f);
        source.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 4, 3, 2, 1, 0 }, nullptr);
        source.getStateInformation (preset);
    }
    const auto file = QuarvoAudioProcessor::getPresetRootDirectory().getChildFile ("Basic/BA Default.kqp");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (preset.getData(), preset.getSize());

    {
        QuarvoAudioProcessor processor;
        EXPECT_FLOAT_EQ (value (processor, "dirt_mix"), 37.0f);
        EXPECT_EQ (processor.getPresetManager().getCurrentPreset().getPresetName().toString(), "BA Default");
        EXPECT_EQ (processor.getPresetManager().getCurrentPreset().getPresetCategory().toString(), "Basic");
        EXPECT_EQ (processor.getOrderArray(), (juce::Array<juce::var> { 4, 3, 2, 1, 0 }));
        // Before any audio the order array already holds the preset's order, while the modules
        // still sit in their first order, with Format in slot 0.
        EXPECT_EQ (processor.getModuleIndex (Type::Format), 0);

        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 20; ++b)
        {
            silence.clear();
            processor.processBlock (silence, midi);
        }
        // After processing, the preset's order is in effect and Format sits in slot 4.
        EXPECT_EQ (processor.getModuleIndex (Type::Format), 4);
    }

    // A damaged default preset is not a state; the processor keeps its defaults (dirt_mix 100),
    // has no current preset and logs no assertion.
    file.replaceWithText ("not a state");
    testsupport::CapturingLogger log;
    QuarvoAudioProcessor processor;
    EXPECT_FLOAT_EQ (value (processor, "dirt_mix"), 100.0f);
    EXPECT_EQ (processor.getPresetManager().getCurrentPreset(), PresetManager::noPreset());
    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
}
