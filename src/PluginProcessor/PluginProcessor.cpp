#include "PluginProcessor/PluginProcessor.h"

#include "DSP/Common/GainInSlices.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/Utility.h"
#include "PRM/SafeFileWriter.h"
#include "PluginEditor/PluginEditor.h"
#include "PluginProcessor/ModuleOrder.h"

#include <algorithm>
#include <cmath>

const juce::Identifier QuarvoAudioProcessor::processorOrderId { "processor_order" };
const juce::Identifier QuarvoAudioProcessor::hasChangedId { "has_changed" };

namespace
{
using ModuleOrder::typeInSlot;
constexpr double masterGainRampSeconds = 0.05;
// Below this distance from the origin a sample pair counts as silence for the correlation.
constexpr double correlationSilence = 1.0e-5;

// Host samples to double; a sample that is not finite becomes silence, so it cannot reach the
// filters' memories and stay there.
void convertToDouble (const float* source, double* dest, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = source[i];
        dest[i] = std::isfinite (x) ? (double) x : 0.0;
    }
}

// Double samples to the host's floats. A block whose peak lies beyond the float-stage limit (the
// limiter off, a wild value) is held within it, so that no sample becomes an infinity.
void convertToFloat (const double* source, float* dest, int numSamples, float peak) noexcept
{
    if (peak > (float) VazirEru::Utility::FLOAT_STAGE_LIMIT)
        for (int i = 0; i < numSamples; ++i)
            dest[i] = VazirEru::Utility::toFloatStage (source[i]);
    else
        for (int i = 0; i < numSamples; ++i)
            dest[i] = (float) source[i];
}

// A unit whose output is not finite holds a broken value in its memory, where it would stay: its
// state is cleared as a new prepare would, allocating nothing, and its block is silence.
void silenceBrokenOutput (MixableEffectBase& unit, double** channels, int numChannels, int numSamples)
{
    unit.clearState();
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (channels[c], numSamples);
    unit.outL = 0.0f;
    unit.outR = 0.0f;
}
} // namespace

//==============================================================================
QuarvoAudioProcessor::QuarvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      slotOrder (ModuleOrder::defaultOrder())
{
    correlationSmoother.init (44100.0);

    parameterRecords = ParameterTable::build (parameterManager,
                                              [this] (const juce::String& id) { return makeParameterCallback (id); });

    for (int type = 0; type < numModules; ++type)
        modules[(size_t) type] = ModuleFactory::makeModule (static_cast<Type> (type));

    parameterManager.addParams (parameterRecords, *this, stateType, nullptr);

    // Listeners belong to a tree handle, not to the shared tree, so the processor listens on the
    // value-tree state's own handle, which every replacement of the state redirects.
    auto& state = parameterManager.getAPVTS()->state;
    state.setProperty (processorOrderId, ModuleOrder::toVar (ModuleOrder::defaultOrder()), nullptr);
    // Added after the default order is set, so setting it posts nothing.
    state.addListener (this);

    // From now on the processor hears of every change at once, on the thread that made it.
    parameterManager.setCallListenerOnAudioThread (false);

    makePresetFolders();
    presetManager = std::make_unique<PresetManager> (*this, *parameterManager.getAPVTS(), preferences,
                                                     getPresetRootDirectory(), presetExtension, &fileWatcherThread);
    favoritesManager = std::make_unique<FavoritesManager> (preferences, *presetManager);

    removeStaleTemporaryFiles();

    preferences.setFailureReporter ([this] (const juce::String& reason)
    {
        saveFailureNotices.post (preferencesNotSavedMessage (getDataDirectory().getChildFile ("settings.pref"), reason));
    });

    inputGain.setRampDurationSeconds (masterGainRampSeconds);
    outputGain.setRampDurationSeconds (masterGainRampSeconds);

    // A background thread below normal priority: it only polls files.
    fileWatcherThread.startThread (juce::Thread::Priority::low);

    // Without it (a fresh system) the processor starts on the table defaults with no current
    // preset; a missing default is no fault, so it is not even tried.
    const auto defaultPreset = getPresetRootDirectory().getChildFile ("Basic/BA Default.kqp");
    if (defaultPreset.existsAsFile())
        presetManager->loadPreset (PresetManager::Preset (defaultPreset, presetManager->getCatFromLocation (defaultPreset)));
}

QuarvoAudioProcessor::~QuarvoAudioProcessor()
{
    // No poll may run on a half-destroyed processor. Told first, a read of the preset folders
    // under way stops at once instead of being waited for.
    fileWatcherThread.stop();

    if (auto* apvts = parameterManager.getAPVTS())
        apvts->state.removeListener (this);
}

//==============================================================================
const juce::String QuarvoAudioProcessor::getName() const { return "Hovrin Tarmel"; }
double QuarvoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuarvoAudioProcessor::acceptsMidi() const { return false; }
bool QuarvoAudioProcessor::producesMidi() const { return false; }
bool QuarvoAudioProcessor::isMidiEffect() const { return false; }
bool QuarvoAudioProcessor::hasEditor() const { return true; }
int QuarvoAudioProcessor::getNumPrograms() { return 1; }
int QuarvoAudioProcessor::getCurrentProgram() { return 0; }
void QuarvoAudioProcessor::setCurrentProgram (int) {}
const juce::String QuarvoAudioProcessor::getProgramName (int) { return {}; }
void QuarvoAudioProcessor::changeProgramName (int, const juce::String&) {}
void QuarvoAudioProcessor::releaseResources() {}
void QuarvoAudioProcessor::initialize (double, int, int) {}

const ParameterManager::ParamData& QuarvoAudioProcessor::getParameterRecord (const juce::String& paramID) const
{
    for (const auto& record : parameterRecords)
        if (record.paramID == paramID)
            return record;

    jassertfalse;
    static const ParameterManager::ParamData blank;
    return blank;
}

juce::AudioProcessorEditor* QuarvoAudioProcessor::createEditor()
{
    return new QuarvoAudioProcessorEditor (*this);
}

juce::AudioProcessorParameter* QuarvoAudioProcessor::getBypassParameter() const
{
    return parameterManager.getParam ("host_bypass");
}

bool QuarvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // No channel at all: the stand-alone player asks for it while a device shows none of its
    // channels yet (a JACK device before its connections show), and the processor idles.
    const auto none = juce::AudioChannelSet::disabled();

    return (in == mono && out == mono) || (in == stereo && out == stereo) || (in == mono && out == stereo)
           || (in == none && out == none);
}

//==============================================================================
void QuarvoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize = samplesPerBlock > 0 ? samplesPerBlock : unitBlockSize;
    monoToStereo = getMainBusNumInputChannels() == 1 && getMainBusNumOutputChannels() == 2;

    // Sized here so that no host block, however long, resizes anything on the audio thread.
    doubleBuffer.setSize (2, preparedBlockSize, false, true, false);

    const juce::dsp::ProcessSpec gainSpec { sampleRate, (juce::uint32) preparedBlockSize, 2 };
    inputGain.prepare (gainSpec);
    outputGain.prepare (gainSpec);

    prepare (sampleRate, 2, preparedBlockSize);

    // Every changed parameter reaches its module before the module is prepared for the rate;
    // before the first prepare that is every parameter.
    parameterManager.update();

    correlationSmoother.init (sampleRate);

    const auto order = slotOrder.load();
    for (int slot = 0; slot < numModules; ++slot)
        modules[(size_t) typeInSlot (order, slot)]->prepare (sampleRate, 2, preparedBlockSize);

    forEachRackStage ([sampleRate] (MixableEffectBase& stage) { stage.prepare (sampleRate, 2, unitBlockSize); });
}

template <typename Function>
void QuarvoAudioProcessor::forEachRackStage (Function&& f)
{
    for (auto* stage : std::initializer_list<MixableEffectBase*> { &masterCutSplitter, &bassMonoAlign,
                                                                   &bassThroughAlign, &dynamicSmoother,
                                                                   &safetyLimiter })
        f (*stage);
    for (auto& align : moduleAligns)
        f (align);
}

void QuarvoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host bypass is heard through "host_bypass", the processor's bypass parameter.
    processBlock (buffer, midi);
}

void QuarvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    {
        const juce::ScopedValueSetter<bool> inCallback (inAudioCallback, true);
        parameterManager.update();
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);

    if (preparedBlockSize == 0)
    {
        jassertfalse; // never prepared: leave the block as it came
        return;
    }

    float inputPeaks[2] = {};
    float outputPeaks[2] = {};

    for (int start = 0; start < numSamples && numChannels > 0; start += preparedBlockSize)
        processChunk (buffer, start, numChannels, std::min (preparedBlockSize, numSamples - start),
                      inputPeaks, outputPeaks);

    inL = inputPeaks[0];
    inR = numChannels > 1 ? inputPeaks[1] : inputPeaks[0];
    outL = outputPeaks[0];
    outR = numChannels > 1 ? outputPeaks[1] : outputPeaks[0];

    runReorderStep();

    setIsPowered (! hostBypass && ! masterBypass);
}

void QuarvoAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int numChannels,
                                         int numSamples, float* inputPeaks, float* outputPeaks) noexcept
{
    double* channels[2] = { doubleBuffer.getWritePointer (0), doubleBuffer.getWritePointer (1) };

    for (int c = 0; c < numChannels; ++c)
        convertToDouble (buffer.getReadPointer (c, start), channels[c], numSamples);

    // A mono input feeds both sides of a stereo output.
    if (monoToStereo && numChannels == 2)
        juce::FloatVectorOperations::copy (channels[1], channels[0], numSamples);

    applyGainInSlices (inputGain, channels, numChannels, numSamples);

    const bool firstChunk = start == 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float peak = blockPeak (channels[c], numSamples);
        inputPeaks[c] = firstChunk ? peak : std::max (inputPeaks[c], peak);
    }

    process (channels, numChannels, numSamples);
    applyGainInSlices (outputGain, channels, numChannels, numSamples);
    // The modules are mended one by one in processBuffer; this catches what the rack's own stages
    // might still make (the limiter would silence it sample by sample, but not mend the stage).
    if (! blockIsFinite (channels, numChannels, numSamples))
    {
        silenceBrokenOutput (*this, channels, numChannels, numSamples);
        forEachRackStage ([] (MixableEffectBase& stage) { stage.clearState(); });
    }
    // The limiter runs whatever the rack's power: it also guards a bypassed rack. It lets nothing
    // through that is not finite.
    safetyLimiter.process (channels, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const float peak = blockPeak (channels[c], numSamples);
        outputPeaks[c] = firstChunk ? peak : std::max (outputPeaks[c], peak);
        convertToFloat (channels[c], buffer.getWritePointer (c, start), numSamples, peak);
    }
}

void QuarvoAudioProcessor::processBuffer (double** channels, int numChannels, int numSamples)
{
    const auto order = slotOrder.load (std::memory_order_acquire);

    for (int slot = 0; slot < numModules; ++slot)
    {
        auto& module = *modules[(size_t) typeInSlot (order, slot)];
        module.process (channels, numChannels, numSamples);
        // A value that is not finite, arisen inside, would stay in the module for good and spread
        // to every stage after it: the module starts afresh, and the rack goes on.
        if (! blockIsFinite (channels, numChannels, numSamples))
            silenceBrokenOutput (module, channels, numChannels, numSamples);
        module.pushToSpectrumQueue (channels, numChannels, numSamples);

        if (module.getType() == Type::Width)
            measureCorrelation (channels, numChannels, numSamples);
    }

    // The master low and high cut: the middle band of the master splitter.
    masterCutSplitter.keepMidBand (channels, numChannels, numSamples);

    dynamicSmoother.process (channels, numChannels, numSamples);
}

void QuarvoAudioProcessor::processBufferDry (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { masterCutSplitter.align (left, right); });

    for (auto& align : moduleAligns)
        align.process (channels, numChannels, numSamples);
    bassMonoAlign.process (channels, numChannels, numSamples);
    bassThroughAlign.process (channels, numChannels, numSamples);
}

void QuarvoAudioProcessor::measureCorrelation (double** channels, int numChannels, int numSamples) noexcept
{
    const double* left = channels[0];
    const double* right = channels[numChannels > 1 ? 1 : 0];

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i];
        const double r = right[i];
        const double energy = l * l + r * r;
        // cos (2 (atan2 (l, r) - pi / 4)) written without the angle: 2 l r / (l^2 + r^2). Equal
        // channels give +1, opposite ones -1, one side alone or silence 0.
        const double c = energy > correlationSilence * correlationSilence ? 2.0 * l * r / energy : 0.0;
        correlationSmoother.step (c);
    }

    correlation.store (correlationSmoother.current, std::memory_order_relaxed);
}

void QuarvoAudioProcessor::setIsPowered (bool powered)
{
    MixableEffectBase::setIsPowered (powered);
    retargetMasterGains();
}

void QuarvoAudioProcessor::retargetMasterGains() noexcept
{
    // Unity while the rack is off; -100 dB and below is silence. An unchanged target leaves a
    // ramp in progress alone.
    const double p = powerFactor();
    inputGain.setGainDecibels (lastInputGainDb * p);
    outputGain.setGainDecibels (lastOutputGainDb * p);
}

//==============================================================================
PelboDspEffect& QuarvoAudioProcessor::getModule (Type type) noexcept
{
    jassert ((int) type >= 0 && (int) type < numModules);
    return *modules[(size_t) juce::jlimit (0, numModules - 1, (int) type)];
}

const PelboDspEffect& QuarvoAudioProcessor::getModule (Type type) const noexcept
{
    jassert ((int) type >= 0 && (int) type < numModules);
    return *modules[(size_t) juce::jlimit (0, numModules - 1, (int) type)];
}

PelboDspEffect& QuarvoAudioProcessor::getModuleInSlot (int slot) noexcept
{
    jassert (slot >= 0 && slot < numModules);
    const auto order = slotOrder.load (std::memory_order_acquire);
    return *modules[(size_t) typeInSlot (order, juce::jlimit (0, numModules - 1, slot))];
}

int QuarvoAudioProcessor::getModuleIndex (Type type) const noexcept
{
    const auto order = slotOrder.load (std::memory_order_acquire);
    for (int slot = 0; slot < numModules; ++slot)
        if (typeInSlot (order, slot) == (int) type)
            return slot;

    jassertfalse;
    return -1;
}

//==============================================================================
juce::ValueTree QuarvoAudioProcessor::getStateTree() const
{
    auto* apvts = parameterManager.getAPVTS();
    return apvts != nullptr ? apvts->state : juce::ValueTree();
}

void QuarvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto* apvts = parameterManager.getAPVTS();
    if (apvts == nullptr)
        return;

    jassert (juce::MessageManager::existsAndIsCurrentThread());

    linkedGainMark.applyIfRaised();
    applyPendingChangedMark();

    // A preset being saved is, once written, the unchanged current preset, in the file and live.
    if (presetManager != nullptr && presetManager->isCurrentlySavingPreset())
        apvts->state.setProperty (hasChangedId, false, nullptr);

    // The copy is taken after the parameters' latest values are written into the live tree, so
    // a save right after a control move keeps the move.
    destData.reset();
    juce::MemoryOutputStream stream (destData, false);
    apvts->copyState().writeToStream (stream);
}

void QuarvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The wrapper has no use for the outcome: a refused state simply leaves this one in place.
    applyState (data, sizeInBytes);
}

void QuarvoAudioProcessor::parameterChanged (const juce::String& paramID)
{
    if (isRestoringState)
        return;
    if (stateJustRestored.load() && (paramID == "master_input" || paramID == "master_output"))
        return;
    markStateChanged();
}

void QuarvoAudioProcessor::markStateChanged()
{
    // The state tree belongs to the message thread; a mark from elsewhere waits for it.
    changedMark.raise();
    if (changedMark.isOnMessageThread())
        changedMark.applyIfRaised();
}

void QuarvoAudioProcessor::applyPendingChangedMark()
{
    changedMark.applyIfRaised();
}

void QuarvoAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == processorOrderId && tree == getStateTree())
        updateProcessorOrder();
}

void QuarvoAudioProcessor::valueTreeRedirected (juce::ValueTree&)
{
    updateProcessorOrder();
}

void QuarvoAudioProcessor::removeStaleTemporaryFiles()
{
    // The folders a save writes into that exist before the library is read: the data folder and
    // "User". The library clears its other preset folders once its first read has found them.
    for (const auto& folder : { getDataDirectory(), getPresetUserDirectory() })
        SafeFileWriter::removeStaleTemporaries (folder);
}

juce::String QuarvoAudioProcessor::preferencesNotSavedMessage (const juce::File& file, const juce::String& reason)
{
    return "Favourites and settings could not be saved in \"" + file.getFullPathName() + "\": " + reason
           + ". The stars show the favourites that are saved. You are told once, until saving works again.";
}

//==============================================================================
juce::File QuarvoAudioProcessor::getDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vorlix Audio")
        .getChildFile ("Tarmel");
}

namespace
{
juce::File presetRootPath()
{
    return QuarvoAudioProcessor::getDataDirectory().getChildFile ("Presets");
}

juce::File presetUserPath()
{
    return presetRootPath().getChildFile ("User");
}

// A file of that name counts as existing: its user fails on its own terms.
juce::Result makeIfMissing (const juce::File& folder)
{
    return folder.exists() ? juce::Result::ok() : SafeFileWriter::makeFolder (folder);
}

// Where a file (or a link that leads to no folder) stands in the folder's place or above it, that
// file: the folder cannot be made before it goes. Otherwise the folder itself.
juce::File inTheWayOf (const juce::File& folder)
{
    for (auto place = folder; ! place.isDirectory(); place = place.getParentDirectory())
    {
        if (place.exists() || place.isSymbolicLink())
            return place;
        if (place.getParentDirectory() == place)
            break;
    }
    return folder;
}

// The folder is returned whether or not it could be made; a failure was said at start.
juce::File existingFolder (const juce::File& folder)
{
    makeIfMissing (folder);
    return folder;
}
} // namespace

void QuarvoAudioProcessor::makePresetFolders()
{
    // Before anything else asks for them, so that a folder the system refuses is said here, once,
    // with the system's reason; where the root could not be made, the user folder in it is not
    // tried. A file in the place of a folder or of one above it counts as a failure here; the
    // line names that file, which is what the user has to move.
    for (const auto& folder : { presetRootPath(), presetUserPath() })
    {
        if (const auto made = SafeFileWriter::makeFolder (folder); made.failed())
        {
            const auto named = inTheWayOf (folder);
            const auto what = named == folder ? "The preset folder \"" + folder.getFullPathName() + "\""
                                              : "The folder \"" + named.getFullPathName() + "\", which holds the presets,";
            juce::Logger::writeToLog (what + " could not be made: " + made.getErrorMessage()
                                      + ". Presets cannot be saved until it can be.");
            return;
        }
    }
}

juce::File QuarvoAudioProcessor::getPresetRootDirectory()
{
    return existingFolder (presetRootPath());
}

juce::File QuarvoAudioProcessor::getPresetUserDirectory()
{
    // Made with the root where that is missing too.
    return existingFolder (presetUserPath());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuarvoAudioProcessor();
}
