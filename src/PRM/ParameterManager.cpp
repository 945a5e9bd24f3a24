#include "PRM/ParameterManager.h"

//==============================================================================
ParameterManager::ParamData::ParamData (const ParamData& other)
{
    *this = other;
}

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
{
    buffer.resize (capacity);
}

void ParameterManager::UpdateFifo::addToFIFO (const juce::String* ids, int count)
{
    if (ids == nullptr || count < 1)
        return;

    // AbstractFifo keeps one slot free, so a full queue holds capacity - 1 identifiers.
    const juce::AbstractFifo::ScopedWrite write (fifo, 1);

    if (write.blockSize1 > 0)
        buffer.getReference (write.startIndex1) = ids[0];
    else if (write.blockSize2 > 0)
        buffer.getReference (write.startIndex2) = ids[0];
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

    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (processor,
                                                                  undoManager,
                                                                  juce::Identifier (stateType),
                                                                  std::move (parameterLayout));
    parameterLayout = {};

    for (const auto& record : records)
        apvts->addParameterListener (record.paramID, this);

    // Every queued identifier belongs to a record, so update() never collects more than this
    // many at once and need not grow its list on the audio thread.
    pendingIds.ensureStorageAllocated ((int) params.size());
}

void ParameterManager::addParam (ParamData record)
{
    if (record.type == Float)
    {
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
        if (! record.intToText)
            record.intToText = [choices = record.choices] (int index, int) { return choices[index]; };

        if (! record.textToInt)
            record.textToInt = [choices = record.choices] (const juce::String& text)
            {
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

    if (parameter != nullptr)
        parameterLayout.add (std::move (parameter));

    params.emplace (record.paramID, record);
    updateFifo.addToFIFO (&record.paramID, 1);
}

//==============================================================================
void ParameterManager::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto it = params.find (parameterID);
    if (it == params.end())
        return;

    auto& record = it->second;

    if (record.isMetaParam)
    {
        if (! record.metaCallbacksLocked && record.callback)
            record.callback (newValue);
        return;
    }

    if (! record.metaCallbacksLocked)
        updateFifo.addToFIFO (&parameterID, 1);

    if (listener != nullptr && ! callListenerOnAudioThread)
        listener->parameterChanged (parameterID);
}

void ParameterManager::update()
{
    auto& fifo = updateFifo.fifo;

    while (fifo.getNumReady() > 0)
    {
        juce::String id;
        {
            const juce::AbstractFifo::ScopedRead read (fifo, 1);
            id = read.blockSize1 > 0 ? updateFifo.buffer.getReference (read.startIndex1)
                                     : updateFifo.buffer.getReference (read.startIndex2);
        }

        if (! pendingIds.contains (id))
            pendingIds.add (id);
    }

    if (pendingIds.isEmpty())
        return;

    for (const auto& id : pendingIds)
    {
        const auto it = params.find (id);
        if (it == params.end())
            continue;

        const auto& record = it->second;

        if (record.callback)
            record.callback (readPlainValue (id));
        else if (callListenerOnAudioThread && listener != nullptr)
            listener->parameterChanged (id);
    }

    pendingIds.clearQuick();
}

void ParameterManager::runCallback (const juce::String& paramID)
{
    const auto it = params.find (paramID);
    if (it != params.end() && it->second.callback)
        it->second.callback (readPlainValue (paramID));
}

//==============================================================================
float ParameterManager::readPlainValue (const juce::String& paramID) const
{
    if (apvts != nullptr)
        if (auto* raw = apvts->getRawParameterValue (paramID))
            return raw->load();

    jassertfalse; // no such parameter
    return 0.0f;
}

float ParameterManager::getValue (juce::String paramID) const
{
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

    const float normalised = parameter->convertTo0to1 (plainValue);
    parameter->setValue (normalised);

    if (notifyHost)
        parameter->sendValueChangedMessageToListeners (normalised);
}

void ParameterManager::resetParamToDefault (const juce::String& paramID)
{
    auto* parameter = getParam (paramID);
    if (parameter == nullptr)
        return;

    setValue (paramID, parameter->convertFrom0to1 (parameter->getDefaultValue()), true);
}

void ParameterManager::lockMetaParamCallbacks (const juce::String& paramID)
{
    params.at (paramID).metaCallbacksLocked = true;
}

void ParameterManager::unlockMetaParamCallbacks (const juce::String& paramID)
{
    params.at (paramID).metaCallbacksLocked = false;
}

void ParameterManager::endBulkChange() noexcept
{
    const int previous = bulkChangeDepth.fetch_sub (1);
    jassert (previous > 0);
    if (previous <= 0)
        bulkChangeDepth.fetch_add (1);
}
