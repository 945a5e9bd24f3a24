/*
 * Tests for ParameterManager and the host parameters it builds from ParamData records on a small
 * test processor. Each test builds a fresh processor from records, and the callbacks record every
 * call in `calls`. The checks cover how changes made on any thread are queued and later delivered
 * by update(), in which order, and what happens when the queue is full or a record is locked,
 * meta, or has no callback. drain() runs the first full update and then clears `calls`, so later
 * checks see only changes made after it.
 */
#include "PRM/ParameterManager.h"

#include "PRM/ParameterTestProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using ParamData = ParameterManager::ParamData;

// Gives a record whose name equals its id and whose range is 0 to 100 in steps of 1. Tests
// overwrite the range, type or callback where they need to.
ParamData floatRecord (const juce::String& id, float defaultValue = 0.0f, const juce::String& label = {})
{
    ParamData record;
    record.paramID = id;
    record.name = id;
    record.range = { 0.0f, 100.0f, 1.0f };
    record.defaultValue = defaultValue;
    record.label = label;
    return record;
}

// Keeps both the id and the calling thread of every notification, so a test can check on which
// thread the listener ran.
struct RecordingListener : ParameterManager::Listener
{
    void parameterChanged (const juce::String& id) override
    {
        ids.add (id);
        threads.push_back (std::this_thread::get_id());
    }

    juce::StringArray ids;
    std::vector<std::thread::id> threads;
};

class ParameterManagerTest : public ::testing::Test
{
protected:
    struct Call
    {
        juce::String id;
        float value;
    };

    // Callbacks push_back into `calls` while update runs inside a RealtimeGuard. With 4096
    // reserved, those push_backs never reallocate, even for the 2047 queued changes of the
    // full-queue test.
    ParameterManagerTest() { calls.reserve (4096); }

    ParamData withCallback (ParamData record)
    {
        // The id is captured by value, so each callback reports the record it was made for,
        // whatever copies the manager keeps.
        record.callback = [this, id = record.paramID] (float value) { calls.push_back ({ id, value }); };
        return record;
    }

    // "a" and "b" act on the sound, "c" has no callback.
    void createABC (ParameterManager::Listener* managerListener = nullptr)
    {
        // "b" defaults to 50, so the first update delivers a=0 and b=50, while "c" reaches no
        // callback.
        create ({ withCallback (floatRecord ("a")), withCallback (floatRecord ("b", 50.0f)), floatRecord ("c") },
                managerListener);
    }

    void create (const juce::Array<ParamData>& records, ParameterManager::Listener* managerListener = nullptr)
    {
        // A new processor replaces any earlier one, and the earlier manager is destroyed with it.
        processor = std::make_unique<testsupport::ParameterTestProcessor> (managerListener);
        manager().addParams (records, *processor, "Test", nullptr);
    }

    ParameterManager& manager() { return processor->manager; }
    void set (const juce::String& id, float value) { manager().setValue (id, value, true); }

    // Consumes the first update, which covers every record, so that only changes made after it
    // remain to be checked.
    void drain()
    {
        manager().update();
        calls.clear();
    }

    // Declared first, so it is destroyed last, after the processor and its manager.
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<Call> calls;
    // Declared before the processor, so the listener outlives the manager that points at it.
    RecordingListener listener;
    std::unique_ptr<testsupport::ParameterTestProcessor> processor;
};

TEST_F (ParameterManagerTest, FirstUpdateRunsEveryCallbackOnceInRecordOrderWithoutAllocating)
{
    createABC();

    {
        testsupport::RealtimeGuard guard;
        manager().update();
    }

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].id, "a");
    EXPECT_FLOAT_EQ (calls[0].value, 0.0f);
    EXPECT_EQ (calls[1].id, "b");
    EXPECT_FLOAT_EQ (calls[1].value, 50.0f);

    // With nothing changed since, a second update runs no callback.
    calls.clear();
    manager().update();
    EXPECT_TRUE (calls.empty());
}

TEST_F (ParameterManagerTest, ChangeOnAnotherThreadIsQueuedAndAppliedOnceByUpdate)
{
    createABC();
    drain();

    // Eleven changes to "a" arrive in the manager as a single waiting entry; update delivers only
    // the last value, 42.
    std::thread writer ([this]
                        {
                            for (int i = 1; i <= 10; ++i)
                                set ("a", (float) i);
                            set ("a", 42.0f);
                        });
    writer.join();

    EXPECT_TRUE (calls.empty()) << "a change must not touch the audio side on its own thread";
    EXPECT_FLOAT_EQ (manager().getValue ("a"), 42.0f);

    {
        testsupport::RealtimeGuard guard;
        manager().update();
    }
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "a");
    EXPECT_FLOAT_EQ (calls[0].value, 42.0f);

    manager().update();
    EXPECT_EQ (calls.size(), 1u);
}

// A host automating on its own thread while the editor moves controls on the message thread: two
// writers at once, and the audio thread draining the queue all the while. No change is lost,
// however the threads interleave: after each burst, the last value of every parameter has reached
// its callback.
TEST_F (ParameterManagerTest, TwoWritersAndTheAudioThreadShareTheQueueWithoutLosingAChange)
{
    // The values written are the burst numbers 1 to 300, so the range is widened to 0 to 300 to
    // hold every one of them.
    constexpr int numParams = 64;
    constexpr int bursts = 300;
    juce::Array<ParamData> records;
    // Written by callbacks on the audio thread and read by the test thread, hence atomic.
    std::array<std::atomic<float>, numParams> lastSeen {};
    for (int i = 0; i < numParams; ++i)
    {
        auto record = floatRecord ("p" + juce::String (i));
        record.range = { 0.0f, (float) bursts, 1.0f };
        record.callback = [&lastSeen, i] (float value) { lastSeen[(size_t) i].store (value); };
        records.add (record);
    }
    create (records);
    // Takes the initial callbacks before the audio thread starts, so that lastSeen only changes
    // through bursts.
    manager().update();

    juce::StringArray ids;
    for (const auto& record : records)
        ids.add (record.paramID);

    std::atomic<bool> running { true };
    std::atomic<int> updates { 0 };
    std::thread audio ([&]
                       {
                           testsupport::RealtimeGuard guard;
                           while (running.load())
                           {
                               manager().update();
                               ++updates;
                           }
                       });

    int lost = 0;
    // Stops at the first burst that loses a change, rather than reporting the same fault 300
    // times.
    for (int burst = 1; burst <= bursts && lost == 0; ++burst)
    {
        // Each writer owns half of the parameters; both start together.
        std::atomic<int> ready { 0 };
        // Each writer bumps `ready` and spins until both have arrived. The host thread writes the
        // odd indices and this thread the even ones.
        auto write = [&] (int firstParam)
        {
            ++ready;
            while (ready.load() < 2) {}
            for (int i = firstParam; i < numParams; i += 2)
                set (ids[i], (float) burst);
        };
        std::thread host (write, 1);
        write (0);
        host.join();

        // Two whole updates after the writers are done.
        const int seen = updates.load();
        // One update may already have been draining while the last set happened; the second one
        // starts only after the writers are done, so it must see every value.
        while (updates.load() < seen + 2)
            std::this_thread::yield();

        for (int i = 0; i < numParams; ++i)
            if (lastSeen[(size_t) i].load() != (float) burst)
            {
                ADD_FAILURE() << ids[i] << " missed burst " << burst;
                ++lost;
            }
    }

    // The audio loop must stop before lastSeen and the manager go out of scope.
    running = false;
    audio.join();
}

TEST_F (ParameterManagerTest, CallbacksRunInOrderOfFirstChange)
{
    createABC();
    drain();

    set ("a", 1.0f);
    set ("b", 2.0f);
    // The second change to "a" adds no new entry: "a" keeps its first place and update delivers 3,
    // then "b".
    set ("a", 3.0f);
    manager().update();

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].id, "a");
    EXPECT_FLOAT_EQ (calls[0].value, 3.0f);
    EXPECT_EQ (calls[1].id, "b");
}

TEST_F (ParameterManagerTest, FullQueueDropsNewIdentifiersButKeepsWaitingOnes)
{
    createABC();
    drain();

    // 2047 waiting changes fill the queue (one slot always stays free).
    for (int i = 0; i < ParameterManager::UpdateFifo::capacity - 1; ++i)
        set ("a", (float) (i % 2 + 1));

    // The queue is full: "b" has no entry, so it is lost from update until its next change.
    set ("b", 77.0f); // dropped
    set ("a", 9.0f);  // dropped too, but "a" is already waiting

    EXPECT_FLOAT_EQ (manager().getValue ("b"), 77.0f) << "the tree keeps the new value";

    {
        testsupport::RealtimeGuard guard;
        manager().update();
    }
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "a");
    EXPECT_FLOAT_EQ (calls[0].value, 9.0f);

    // The next change brings "b" back in step.
    calls.clear();
    set ("b", 78.0f);
    manager().update();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "b");
    EXPECT_FLOAT_EQ (calls[0].value, 78.0f);
}

TEST_F (ParameterManagerTest, ListenerHearsChangesAtOnceOnTheirThreadWhenNotCalledFromUpdate)
{
    createABC (&listener);
    // From here on, the listener is called at once on the thread that sets the value, not from
    // update.
    manager().setCallListenerOnAudioThread (false);
    drain();
    // In this mode update does not tell the listener about "c", which has no callback.
    EXPECT_TRUE (listener.ids.isEmpty()) << "records without callback go nowhere from update";

    std::thread::id writerThread;
    std::thread writer ([&]
                        {
                            writerThread = std::this_thread::get_id();
                            set ("c", 5.0f);
                        });
    writer.join();

    ASSERT_EQ (listener.ids, juce::StringArray ("c"));
    EXPECT_EQ (listener.threads[0], writerThread);

    // A locked record is neither queued nor called back, but the listener still hears it.
    manager().lockMetaParamCallbacks ("a");
    set ("a", 12.0f);
    manager().unlockMetaParamCallbacks ("a");
    EXPECT_EQ (listener.ids, juce::StringArray ("c", "a"));

    manager().update();
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (listener.ids.size(), 2);
}

TEST_F (ParameterManagerTest, ListenerHearsRecordsWithoutCallbackFromUpdateByDefault)
{
    createABC (&listener);
    manager().update();
    // By default update tells the listener about records without a callback, here "c", and never
    // about "a", which has one.
    EXPECT_EQ (listener.ids, juce::StringArray ("c")) << "the first update covers every record";

    set ("c", 3.0f);
    set ("a", 3.0f);
    EXPECT_EQ (listener.ids.size(), 1) << "nothing is heard before update";
    manager().update();
    EXPECT_EQ (listener.ids, juce::StringArray ("c", "c"));
}

TEST_F (ParameterManagerTest, UpdateWithoutListenerSkipsRecordsWithoutCallback)
{
    createABC();
    drain();
    set ("c", 3.0f);
    manager().update();
    EXPECT_TRUE (calls.empty());
}

TEST_F (ParameterManagerTest, LockedChangeNeverReachesTheCallbackButALaterOneDoes)
{
    createABC();
    drain();

    manager().lockMetaParamCallbacks ("a");
    set ("a", 10.0f);
    manager().unlockMetaParamCallbacks ("a");
    manager().update();
    EXPECT_TRUE (calls.empty());
    EXPECT_FLOAT_EQ (manager().getValue ("a"), 10.0f);

    set ("a", 11.0f);
    manager().update();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_FLOAT_EQ (calls[0].value, 11.0f);

    // Locking an unknown id throws std::out_of_range, unlike getValue and resetParamToDefault,
    // which give neutral results.
    EXPECT_THROW (manager().lockMetaParamCallbacks ("nope"), std::out_of_range);
    EXPECT_THROW (manager().unlockMetaParamCallbacks ("nope"), std::out_of_range);
}

TEST_F (ParameterManagerTest, CopyOfALockedRecordStartsUnlocked)
{
    auto record = floatRecord ("x");
    record.metaCallbacksLocked = true;

    // Both the copy constructor and the assignment reset metaCallbacksLocked, so a copied record
    // never starts locked.
    const ParamData copy (record);
    EXPECT_FALSE (copy.metaCallbacksLocked);
    EXPECT_EQ (copy.paramID, "x");

    ParamData assigned;
    assigned = record;
    EXPECT_FALSE (assigned.metaCallbacksLocked);
}

TEST_F (ParameterManagerTest, MetaRecordIsCalledBackAtOnceAndNeverQueued)
{
    auto meta = withCallback (floatRecord ("m"));
    meta.isMetaParam = true;
    create ({ meta, withCallback (floatRecord ("a")) }, &listener);
    manager().setCallListenerOnAudioThread (false);
    drain();

    // A meta record runs its callback inside setValue itself. The listener hears nothing from it,
    // and update has nothing left for it.
    set ("m", 33.0f);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "m");
    EXPECT_FLOAT_EQ (calls[0].value, 33.0f);
    EXPECT_TRUE (listener.ids.isEmpty());

    manager().update();
    EXPECT_EQ (calls.size(), 1u);
}

TEST_F (ParameterManagerTest, SettingTheSameValueQueuesNothing)
{
    createABC();
    set ("b", 60.0f); // the first notification of a parameter always passes
    // Back to 50 before draining, so the next set of 50 and the reset to the default of 50 both
    // equal the current value.
    set ("b", 50.0f);
    drain();

    set ("b", 50.0f);
    manager().resetParamToDefault ("b");
    manager().update();
    EXPECT_TRUE (calls.empty());
}

TEST_F (ParameterManagerTest, ResetParamToDefaultReturnsTheValueAndQueuesIt)
{
    createABC();
    set ("b", 80.0f);
    drain();

    manager().resetParamToDefault ("b");
    // An unknown id is passed over without an exception.
    manager().resetParamToDefault ("unknown"); // ignored
    EXPECT_FLOAT_EQ (manager().getValue ("b"), 50.0f);

    manager().update();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "b");
    EXPECT_FLOAT_EQ (calls[0].value, 50.0f);
}

TEST_F (ParameterManagerTest, UnknownIdentifiersGiveNeutralResults)
{
    // A manager without added params has no APVTS.
    EXPECT_EQ (ParameterManager (nullptr).getAPVTS(), nullptr);

    createABC();
    EXPECT_EQ (manager().getValue ("unknown"), 0.0f);
    EXPECT_EQ (manager().getParam ("unknown"), nullptr);
    EXPECT_NE (manager().getParam ("a"), nullptr);
    // Setting an unknown id is expected to return normally.
    manager().setValue ("unknown", 1.0f, true);
}

TEST_F (ParameterManagerTest, BulkChangeNests)
{
    ParameterManager manager (nullptr);
    EXPECT_FALSE (manager.isInBulkChange());
    {
        ParameterManager::ScopedBulkChange outer (manager);
        {
            ParameterManager::ScopedBulkChange inner (manager);
        }
        // The inner scope's end leaves the outer bulk change still active.
        EXPECT_TRUE (manager.isInBulkChange());
    }
    EXPECT_FALSE (manager.isInBulkChange());
}

//==============================================================================
// The host parameters made from the records.
TEST_F (ParameterManagerTest, DefaultFloatTextShowsOneDecimalAndTheLabelAtAnyLength)
{
    struct Case { float value; int length; const char* text; };
    auto record = floatRecord ("t", 0.0f, "ms");
    // Step 0 makes the range continuous, so 12.34 is kept as 12.34 before it is shown as text.
    record.range = { -10.0f, 100.0f, 0.0f };
    create ({ record });
    auto& q = *manager().getParam ("t");

    // A length of 4 still gives the full "12.3ms": the text is not cut to the requested length.
    for (const Case& c : { Case { 12.34f, 100, "12.3ms" }, Case { 0.0f, 100, "0.0ms" },
                           Case { -2.5f, 100, "-2.5ms" }, Case { 12.34f, 4, "12.3ms" } })
        EXPECT_EQ (q.getText (q.convertTo0to1 (c.value), c.length), c.text) << c.value;

    EXPECT_NEAR (q.convertFrom0to1 (q.getValueForText ("12.3ms")), 12.3f, 1e-4f);
    // The label alone parses as 0.
    EXPECT_NEAR (q.convertFrom0to1 (q.getValueForText ("ms")), 0.0f, 1e-4f);
    // The unit goes into the text, so getLabel stays empty.
    EXPECT_EQ (q.getLabel(), "");
}

TEST_F (ParameterManagerTest, DefaultChoiceTextsAreTheNamesIgnoringCase)
{
    ParamData record;
    record.type = ParameterManager::Choice;
    record.paramID = "mode";
    record.choices = { "Tube", "Tape", "Rectify", "Fuzz" };
    create ({ record });

    auto& p = *manager().getParam ("mode");
    // Index 1 of the choices is "Tape"; parsing ignores case, so "FUZZ" gives index 3.
    EXPECT_EQ (p.getText (p.convertTo0to1 (1.0f), 100), "Tape");
    EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText ("tape")), 1.0f);
    EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText ("FUZZ")), 3.0f);
    EXPECT_EQ (p.getLabel(), "");
}

TEST_F (ParameterManagerTest, HostParametersFollowTheRecordKinds)
{
    ParamData onByHalf;
    onByHalf.type = ParameterManager::Bool;
    onByHalf.paramID = "bool";
    // A default of 0.5 comes out as true.
    onByHalf.defaultValue = 0.5f;
    onByHalf.label = "x";

    ParamData steps;
    steps.type = ParameterManager::Int;
    steps.paramID = "int";
    // The end 2.9 becomes 2 and the default 1.7 becomes 1, so the int record truncates rather than
    // rounds.
    steps.range = { 0.0f, 2.9f, 1.0f };
    steps.defaultValue = 1.7f;
    steps.label = "%";

    auto meta = floatRecord ("meta", 0.0f, "dB");
    // metaAttribute becomes isMetaParameter, and automatable false carries over to the host
    // parameter.
    meta.metaAttribute = true;
    meta.automatable = false;

    create ({ onByHalf, steps, meta });

    auto* boolParam = dynamic_cast<juce::AudioParameterBool*> (manager().getParam ("bool"));
    ASSERT_NE (boolParam, nullptr);
    EXPECT_TRUE (boolParam->get());

    auto* intParam = dynamic_cast<juce::AudioParameterInt*> (manager().getParam ("int"));
    ASSERT_NE (intParam, nullptr);
    EXPECT_EQ (intParam->getRange().getEnd(), 2);
    EXPECT_EQ (intParam->get(), 1);

    auto* floatParam = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (manager().getParam ("meta"));
    ASSERT_NE (floatParam, nullptr);
    EXPECT_TRUE (floatParam->isMetaParameter());
    EXPECT_FALSE (floatParam->isAutomatable());
    EXPECT_FALSE (floatParam->isBoolean());
    const juce::RangedAudioParameter& asRanged = *floatParam;
    EXPECT_EQ (asRanged.getText (asRanged.getValue(), 100), "0.0dB");

    // Every host parameter has an empty label and a version hint of 0.
    for (auto* p : processor->getParameters())
    {
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (p)->getVersionHint(), 0);
    }
}
} // namespace
