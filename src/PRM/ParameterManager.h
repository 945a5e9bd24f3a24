#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Owns the host parameters and their value tree, and carries every parameter change to the
// audio thread: a change on any thread only queues the parameter's identifier; update(), at the
// start of the next block, runs each queued parameter's callback once with its current value.
class ParameterManager : public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum ParamType : std::int32_t
    {
        Bool = 0,
        Int = 1,
        Float = 2,
        Choice = 3
    };

    // The description of one parameter, from which its host parameter is made.
    struct ParamData
    {
        ParamData() = default;
        // A copy never inherits a lock: it starts with its callbacks enabled.
        ParamData (const ParamData& other);
        ParamData& operator= (const ParamData& other);

        ParamType type = Float;
        juce::String name;
        juce::String paramID;
        juce::String label;
        juce::StringArray choices;
        juce::NormalisableRange<float> range;
        float defaultValue = 0.0f;
        std::function<juce::String (float, int)> floatToText;
        std::function<float (const juce::String&)> textToFloat;
        std::function<juce::String (bool, int)> boolToText;
        std::function<bool (const juce::String&)> textToBool;
        std::function<juce::String (int, int)> intToText;
        std::function<int (const juce::String&)> textToInt;
        bool metaAttribute = false;
        bool automatable = true;
        bool discrete = false;
        std::int32_t category = 0;
        std::function<void (float)> callback;
        bool isMetaParam = false;
        std::atomic<bool> metaCallbacksLocked { false };
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (const juce::String& paramID) = 0;
    };

    // The queue of changed parameters, by record index. Any number of threads may write at once
    // (the editor on the message thread, a host automating on its own audio thread, a preset
    // load); update() alone reads. A writer reserves room and claims a place with atomic steps
    // only, and the reader never waits for a writer: a place claimed but not yet filled is taken
    // at the next update, together with every place after it.
    class UpdateFifo
    {
    public:
        static constexpr int capacity = 2048;

        UpdateFifo();

        // Any thread. Queues the index; when capacity - 1 indices wait, drops it and returns false.
        bool push (int index) noexcept;
        // The reading thread only. Takes the index at the front; false when none is ready there.
        bool pop (int& index) noexcept;

    private:
        struct Place
        {
            // One more than the write position that last filled the place; the reader knows the
            // place is ready when this matches its own position.
            std::atomic<std::uint64_t> filledAt { 0 };
            int index = 0;
        };

        std::unique_ptr<Place[]> places;
        std::atomic<int> reserved { 0 };
        std::atomic<std::uint64_t> writePosition { 0 };
        std::uint64_t readPosition = 0;
    };

    explicit ParameterManager (Listener* listenerToUse);
    ~ParameterManager() override;

    void addParams (juce::Array<ParamData> records,
                    juce::AudioProcessor& processor,
                    const juce::String& stateType,
                    juce::UndoManager* undoManager);

    // Null until addParams has run.
    juce::AudioProcessorValueTreeState* getAPVTS() const noexcept { return apvts.get(); }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Audio thread (and prepareToPlay): runs the callbacks of the parameters changed since the
    // last call, each once, in order of first change. Never allocates once addParams has run.
    void update();

    // Runs one parameter's callback with its current value now, on the calling thread, as
    // update() would. Allocates nothing; an identifier without a record is ignored.
    void runCallback (const juce::String& paramID);

    void setValue (const juce::String& paramID, float plainValue, bool notifyHost);
    float getValue (juce::String paramID) const;
    juce::RangedAudioParameter* getParam (const juce::String& paramID) const;
    void resetParamToDefault (const juce::String& paramID);

    // Throw std::out_of_range for an identifier without a record.
    void lockMetaParamCallbacks (const juce::String& paramID);
    void unlockMetaParamCallbacks (const juce::String& paramID);

    void setCallListenerOnAudioThread (bool shouldCall) noexcept { callListenerOnAudioThread = shouldCall; }

    // A bulk change (restoring a state, resetting a module) sets many parameters one at a time
    // in an order of the framework's choosing. Rules that bound one parameter by the current
    // value of another must not apply meanwhile, or a consistent set of values would be bent by
    // whatever partner value happens to be current. Nests; readable from any thread.
    void beginBulkChange() noexcept { ++bulkChangeDepth; }
    void endBulkChange() noexcept;
    bool isInBulkChange() const noexcept { return bulkChangeDepth.load() > 0; }
    // How many bulk changes are open; 1 inside the outermost one alone.
    int getBulkChangeDepth() const noexcept { return bulkChangeDepth.load(); }

    class ScopedBulkChange
    {
    public:
        explicit ScopedBulkChange (ParameterManager& m) noexcept : manager (m) { manager.beginBulkChange(); }
        ~ScopedBulkChange() { manager.endBulkChange(); }
        ScopedBulkChange (const ScopedBulkChange&) = delete;
        ScopedBulkChange& operator= (const ScopedBulkChange&) = delete;

    private:
        ParameterManager& manager;
    };

private:
    // The manager's own copy of a record, with where the tree keeps its plain value.
    struct Entry
    {
        ParamData record;
        std::atomic<float>* value = nullptr;
    };

    void addParam (ParamData record);
    float readPlainValue (const juce::String& paramID) const;
    Entry* findEntry (const juce::String& paramID) const;

    bool callListenerOnAudioThread = true;
    juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout;
    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;
    // The indices update() has taken from the queue, in order of first arrival, and a mark per
    // record so that each is taken once; sized in addParams, so update() never allocates.
    std::vector<int> pendingIndices;
    std::vector<char> isPending;
    UpdateFifo updateFifo;
    // Records in the order they were added; a record's position is its queue index.
    std::vector<std::unique_ptr<Entry>> entries;
    std::map<juce::String, int> indexById;
    Listener* listener = nullptr;
    std::atomic<int> bulkChangeDepth { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterManager)
};
