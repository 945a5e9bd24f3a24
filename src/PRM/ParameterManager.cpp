/*
 * Builds the host parameters from parameter records and carries their changes to the callbacks.
 * addParams turns each record into a framework parameter, creates the value tree from them and
 * listens to every parameter. parameterChanged, on whatever thread the change happens, pushes the
 * record's index into a lock-free queue. update() then drains that queue and calls each changed
 * record's callback once, with the value current at that moment. A record's position in entries is
 * both its queue index and the value stored in indexById.
 */
#include "PRM/ParameterManager.h"

//==============================================================================
ParameterManager::ParamData::ParamData (const ParamData& other)
{
    *this = other;
}

// std::atomic cannot be copied, so the members are assigned one at a time instead of by the
// default copy.
ParameterManager::ParamData& ParameterManager::ParamData::operator= (const ParamData& other)
{
    if (this == &other)
        return *this;

    type = other.type;
    name = other.name;
    paramID = other.paramID;
    label = other.label;
    choices = other.choices;
    range = other.range;
    defaultValue = other.defaultValue;
    floatToText = other.floatToText;
    textToFloat = other.textToFloat;
    boolToText = other.boolToText;
    textToBool = other.textToBool;
    intToText = other.intToText;
    textToInt = other.textToInt;
    metaAttribute = other.metaAttribute;
    automatable = other.automatable;
    discrete = other.discrete;
    category = other.category;
    callback = other.callback;
    isMetaParam = other.isMetaParam;
    metaCallbacksLocked = false;
    return *this;
}

//==============================================================================
ParameterManager::UpdateFifo::UpdateFifo()
    : places (new Place[(size_t) capacity])
{
}

// Worked example: with 2047 indices reserved, the next fetch_add returns 2047, which is not below
// the limit of capacity - 1. That call gives its reservation back and drops the index.
bool ParameterManager::UpdateFifo::push (int index) noexcept
{
    // Room first: holding a reservation, a writer's place can only be one the reader has
    // already emptied. At most capacity - 1 indices wait.
    if (reserved.fetch_add (1, std::memory_order_acq_rel) >= capacity - 1)
    {
        reserved.fetch_sub (1, std::memory_order_acq_rel);
        return false;
    }

    // Each writer gets its own position from fetch_add, so two writers never claim the same place.
    const auto position = writePosition.fetch_add (1, std::memory_order_relaxed);
    auto& place = places[(size_t) (position % (std::uint64_t) capacity)];
    place.index = index;
    // Storing position + 1 means a new place (0) never looks filled. After a wrap, position 2048
    // writes 2049 into place 0, which the reader at 2048 accepts; an old 1 left from position 0
    // would not match.
    place.filledAt.store (position + 1, std::memory_order_release);
    return true;
}

bool ParameterManager::UpdateFifo::pop (int& index) noexcept
{
    auto& place = places[(size_t) (readPosition % (std::uint64_t) capacity)];
    // A place that is claimed but not yet stored does not match, so the reader stops here and
    // resumes at this same place next time.
    if (place.filledAt.load (std::memory_order_acquire) != readPosition + 1)
        return false;

    index = place.index;
    ++readPosition;
    // Giving the reservation back only after the index is read lets a writer reuse this place.
    reserved.fetch_sub (1, std::memory_order_acq_rel);
    return true;
}

//==============================================================================
ParameterManager::ParameterManager (Listener* listenerToUse)
    : listener (listenerToUse)
{
}

ParameterManager::~ParameterManager() = default;

void ParameterManager::addParams (juce::Array<ParamData> records,
                                  juce::AudioProcessor& processor,
                                  const juce::String& stateType,
                                  juce::UndoManager* undoManager)
{
    for (const auto& record : records)
        addParam (record);

    // The layout was filled by addParam; the tree takes ownership of every parameter in it.
    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (processor,
                                                                  undoManager,
                                                                  juce::Identifier (stateType),
                                                                  std::move (parameterLayout));
    // A moved-from layout is put back into a known empty state.
    parameterLayout = {};

    for (auto& entry : entries)
    {
        // Caching the tree's value pointer lets update() and getValue read the value without a
        // lookup by identifier.
        entry->value = apvts->getRawParameterValue (entry->record.paramID);
        apvts->addParameterListener (entry->record.paramID, this);
    }

    // Every queued index belongs to a record, so update() never takes more than this many at
    // once and need not grow its lists on the audio thread.
    pendingIndices.reserve (entries.size());
    isPending.assign (entries.size(), 0);
}

void ParameterManager::addParam (ParamData record)
{
    if (record.type == Float)
    {
        // The lambda captures the label by value, so the default text keeps the unit even though
        // record.label is cleared below. For example, 3.14 with label "ms" shows as "3.1ms", and
        // textToFloat reads the leading number back as 3.1.
        if (! record.floatToText)
            record.floatToText = [label = record.label] (float value, int)
            {
                return juce::String ((double) value, 1) + label;
            };

        if (! record.textToFloat)
            record.textToFloat = [] (const juce::String& text) { return (float) text.getDoubleValue(); };
    }
    else if (record.type == Choice)
    {
        // juce::StringArray gives an empty string for an index outside the choices.
        if (! record.intToText)
            record.intToText = [choices = record.choices] (int index, int) { return choices[index]; };

        if (! record.textToInt)
            record.textToInt = [choices = record.choices] (const juce::String& text)
            {
                // The match ignores case, and unknown text yields -1.
                return choices.indexOf (text, true);
            };
    }

    // The unit is part of the value text, so the host parameters carry no label of their own.
    record.label = {};

    const juce::ParameterID id { record.paramID, 0 };
    std::unique_ptr<juce::RangedAudioParameter> parameter;

    switch (record.type)
    {
        case Bool:
            parameter = std::make_unique<juce::AudioParameterBool> (
                id, record.name, record.defaultValue != 0.0f,
                juce::AudioParameterBoolAttributes()
                    .withLabel ({})
                    .withStringFromValueFunction (record.boolToText)
                    .withValueFromStringFunction (record.textToBool));
            break;

        case Int:
            parameter = std::make_unique<juce::AudioParameterInt> (
                id, record.name, (int) record.range.start, (int) record.range.end, (int) record.defaultValue,
                juce::AudioParameterIntAttributes()
                    .withLabel ({})
                    .withStringFromValueFunction (record.intToText)
                    .withValueFromStringFunction (record.textToInt));
            break;

        case Float:
            parameter = std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
                id, record.name, record.range, record.defaultValue,
                juce::AudioProcessorValueTreeStateParameterAttributes()
                    .withLabel ({})
                    .withStringFromValueFunction ([toText = record.floatToText] (float value, int)
                                                  {
                                                      // The maximum length the host asks for is ignored;
                                                      // the text is always built with a limit of 100.
                                                      return toText (value, 100);
                                                  })
                    .withValueFromStringFunction (record.textToFloat)
                    .withMeta (record.metaAttribute)
                    .withAutomatable (record.automatable)
                    .withDiscrete (record.discrete)
                    .withCategory (static_cast<juce::AudioProcessorParameter::Category> (record.category))
                    .withBoolean (false));
            break;

        case Choice:
            parameter = std::make_unique<juce::AudioParameterChoice> (
                id, record.name, record.choices, (int) record.defaultValue,
                juce::AudioParameterChoiceAttributes()
                    .withLabel ({})
                    .withStringFromValueFunction (record.intToText)
                    .withValueFromStringFunction (record.textToInt));
            break;

        default:
            break;
    }

    // A type outside the four makes no host parameter, yet the record below still gets an entry
    // and an index.
    if (parameter != nullptr)
        parameterLayout.add (std::move (parameter));

    // Taking the size before push_back makes the new entry's position equal to its index.
    const int index = (int) entries.size();
    if (! indexById.emplace (record.paramID, index).second)
    {
        jassertfalse; // two records with one identifier: the first one stays
        return;
    }

    entries.push_back (std::make_unique<Entry>());
    entries.back()->record = record;
    // Queuing every new record means the first update() after addParams runs each callback once
    // with its initial value.
    updateFifo.push (index);
}

//==============================================================================
ParameterManager::Entry* ParameterManager::findEntry (const juce::String& paramID) const
{
    const auto it = indexById.find (paramID);
    return it != indexById.end() ? entries[(size_t) it->second].get() : nullptr;
}

void ParameterManager::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto it = indexById.find (parameterID);
    if (it == indexById.end())
        return;

    auto& record = entries[(size_t) it->second]->record;

    // A meta parameter's callback runs at once on the changing thread and never goes through the
    // queue.
    if (record.isMetaParam)
    {
        if (! record.metaCallbacksLocked && record.callback)
            record.callback (newValue);
        return;
    }

    // While locked, a parameter is not queued, but the listener below is still told when the
    // listener is called from here.
    if (! record.metaCallbacksLocked)
        updateFifo.push (it->second);

    // When the listener is called from the audio thread, update() tells it instead, and only for
    // records without a callback.
    if (listener != nullptr && ! callListenerOnAudioThread)
        listener->parameterChanged (parameterID);
}

void ParameterManager::update()
{
    // Before the tree exists the queue keeps what it holds.
    if (apvts == nullptr)
        return;

    // Takes what is ready, also what arrives meanwhile; each record once, in order of first
    // arrival.
    int index = 0;
    // Indices repeat when a parameter changes several times; the mark keeps one entry each. For
    // example, a queue holding 3, 5, 3 gives the list [3, 5].
    while (updateFifo.pop (index))
    {
        if (isPending[(size_t) index] != 0)
            continue;
        isPending[(size_t) index] = 1;
        pendingIndices.push_back (index);
    }

    for (const int i : pendingIndices)
    {
        // The mark is cleared here so that the next update() can take the record again.
        isPending[(size_t) i] = 0;
        const auto& entry = *entries[(size_t) i];

        if (entry.record.callback)
            entry.record.callback (entry.value != nullptr ? entry.value->load() : readPlainValue (entry.record.paramID));
        else if (callListenerOnAudioThread && listener != nullptr)
            listener->parameterChanged (entry.record.paramID);
    }

    pendingIndices.clear();
}

void ParameterManager::runCallback (const juce::String& paramID)
{
    if (const auto* entry = findEntry (paramID); entry != nullptr && entry->record.callback)
        entry->record.callback (entry->value != nullptr ? entry->value->load() : readPlainValue (paramID));
}

//==============================================================================
float ParameterManager::readPlainValue (const juce::String& paramID) const
{
    // This is the fallback when no cached pointer exists: before addParams, or for a record with
    // no host parameter.
    if (apvts != nullptr)
        if (auto* raw = apvts->getRawParameterValue (paramID))
            return raw->load();

    jassertfalse; // no such parameter
    return 0.0f;
}

float ParameterManager::getValue (juce::String paramID) const
{
    if (auto* entry = findEntry (paramID))
        if (entry->value != nullptr)
            return entry->value->load();

    return readPlainValue (paramID);
}

juce::RangedAudioParameter* ParameterManager::getParam (const juce::String& paramID) const
{
    return apvts != nullptr ? apvts->getParameter (paramID) : nullptr;
}

void ParameterManager::setValue (const juce::String& paramID, float plainValue, bool notifyHost)
{
    auto* parameter = getParam (paramID);
    if (parameter == nullptr)
    {
        jassertfalse; // no such parameter
        return;
    }

    // The parameter takes a normalised value. For a range of 0 to 10, a plain value of 5 becomes
    // 0.5.
    const float normalised = parameter->convertTo0to1 (plainValue);
    parameter->setValue (normalised);

    // Without notifyHost, the value changes but no value-changed message is sent to the listeners.
    if (notifyHost)
        parameter->sendValueChangedMessageToListeners (normalised);
}

void ParameterManager::resetParamToDefault (const juce::String& paramID)
{
    auto* parameter = getParam (paramID);
    if (parameter == nullptr)
        return;

    // getDefaultValue is normalised, so it is first turned into a plain value, which setValue then
    // normalises again. An unknown identifier is ignored here without an assertion.
    setValue (paramID, parameter->convertFrom0to1 (parameter->getDefaultValue()), true);
}

void ParameterManager::lockMetaParamCallbacks (const juce::String& paramID)
{
    // While locked, a meta parameter's callback is skipped, and any other parameter is not queued.
    entries[(size_t) indexById.at (paramID)]->record.metaCallbacksLocked = true;
}

void ParameterManager::unlockMetaParamCallbacks (const juce::String& paramID)
{
    entries[(size_t) indexById.at (paramID)]->record.metaCallbacksLocked = false;
}

void ParameterManager::endBulkChange() noexcept
{
    // An end without a matching begin takes the depth from 0 to -1; adding 1 back keeps it at 0.
    const int previous = bulkChangeDepth.fetch_sub (1);
    jassert (previous > 0);
    if (previous <= 0)
        bulkChangeDepth.fetch_add (1);
}
