#pragma once

#include "DSP/Common/DynamicSmoother.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/PelboDspEffect.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/dsp_core/SafetyLimiter.h"
#include "PRM/FavoritesManager.h"
#include "PRM/FileWatcherThread.h"
#include "PRM/ParameterManager.h"
#include "PRM/Preferences.h"
#include "PRM/PresetManager.h"
#include "PRM/SaveFailureNotices.h"
#include "PRM/StateHost.h"
#include "PluginProcessor/MessageThreadFlag.h"
#include "PluginProcessor/ModuleFactory.h"
#include "PluginProcessor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

// The effect's processor: owns the five modules, the rack's own stages (master gains, cut,
// smoother, safety limiter, dry-path alignment), the parameters and the data folders, and runs
// the rack on the audio thread. The rack itself is one mixable unit: its wet path runs the
// modules in slot order and the master stages, its dry path the all-pass alignment that keeps
// the dry signal in phase with the wet one.
class QuarvoAudioProcessor : public juce::AudioProcessor,
                             public ParameterManager::Listener,
                             private juce::ValueTree::Listener,
                             public MixableEffectBase,
                             public StateHost
{
public:
    using Type = PelboDspEffect::Type;
    static constexpr int numModules = ModuleFactory::numModules;

    QuarvoAudioProcessor();
    ~QuarvoAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    // Message thread. Writes the state tree with the parameters' latest values.
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Message thread. Outside bytes: see applyState.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // The rack's power: off while either bypass is on. The master gains go to unity with it.
    void setIsPowered (bool powered) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
    void processBufferDry (double** channels, int numChannels, int numSamples) override;

    // Any thread, at once for every parameter change: marks the state as changed.
    void parameterChanged (const juce::String& paramID) override;

    // Message thread. Replaces the whole state by the one in the bytes, or refuses them and
    // changes nothing: they must hold one tree of type "Quarvo" whose "processor_order" holds
    // each module type once and whose parameter values are finite numbers (brought into their
    // ranges). Crossover pairs come back as stored; a pair a hand-edited state left closer than
    // the crossover rule allows is moved apart once the restore is done.
    bool applyState (const void* data, int sizeInBytes) override;

    // Message thread. Sets every parameter of one module back to its default; the master
    // section keeps its values.
    void resetModuleParamsToDefault (Type type);

    //==============================================================================
    // The user's application-data folder, then "Vorlix Audio", then "Tarmel". Creates nothing.
    static juce::File getDataDirectory();
    // What the user is told when the preferences file could not be written, and why.
    static juce::String preferencesNotSavedMessage (const juce::File& file, const juce::String& reason);
    // The data folder's "Presets", created with its parents when nothing is there.
    static juce::File getPresetRootDirectory();
    // The preset root's "User", created in the same way.
    static juce::File getPresetUserDirectory();

    //==============================================================================
    // The modules live in a fixed table by type, so a module never moves in memory and any
    // thread may look one up; the order the audio follows is published separately.
    PelboDspEffect& getModule (Type type) noexcept;
    const PelboDspEffect& getModule (Type type) const noexcept;
    // The module the audio runs in slot 0..4.
    PelboDspEffect& getModuleInSlot (int slot) noexcept;
    // The slot 0..4 of the module of this type.
    int getModuleIndex (Type type) const noexcept;
    // Message thread: a copy of "processor_order", the order the user sees. The audio follows it
    // once the moving modules have faded out.
    juce::Array<juce::var> getOrderArray() const;
    // Held for writing by whoever sets "processor_order"; getOrderArray reads under it.
    juce::ReadWriteLock& getOrderLock() noexcept { return orderLock; }
    // By type, so a reorder never hands a reader another module's meter or queue.
    MeterSource* getMeterSource (Type type) noexcept { return &getModule (type); }
    SampleFIFO<float>* getProcessorFFTFifo (Type type) noexcept { return &getModule (type).fftFifo; }

    // Smoothed stereo correlation after the Width module, -1..1; any thread.
    double getCorrelation() const noexcept { return correlation.load (std::memory_order_relaxed); }

    ParameterManager& getParameterManager() noexcept { return parameterManager; }
    Preferences& getPreferences() noexcept { return preferences; }
    // What the user should hear of saves that failed; the editor shows it.
    SaveFailureNotices& getSaveFailureNotices() noexcept { return saveFailureNotices; }
    PresetManager& getPresetManager() noexcept { return *presetManager; }
    FavoritesManager& getFavoritesManager() noexcept { return *favoritesManager; }
    // ".kqp", with its dot.
    const juce::String& getPresetExtension() const noexcept { return presetExtension; }
    juce::ValueTree getStateTree() const;
    // The records of the 114 parameters in host order; the editor's controls take them by
    // reference.
    const juce::Array<ParameterManager::ParamData>& getParameterRecords() const noexcept { return parameterRecords; }
    // The record of one parameter by identifier. An unknown identifier is a caller's fault: it
    // gets a blank record (empty identifier) that binds and matches nothing.
    const ParameterManager::ParamData& getParameterRecord (const juce::String& paramID) const;

    // The longest block processed in one go; longer host blocks are processed in chunks of it.
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    static const juce::Identifier processorOrderId;
    static const juce::Identifier hasChangedId;

protected:
    // The rack's own units are prepared by prepareToPlay; the rack has nothing else to set up.
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // The value callback of one parameter (ProcessorParameterCallbacks.cpp).
    ParameterTable::Callback makeParameterCallback (const juce::String& paramID);
    // The callbacks' builders, with access to the rack's units (ParameterCallbacks.h).
    struct ParameterCallbacks;
    // The tests' view of the rack's units and flags.
    friend struct QuarvoAudioProcessorTestAccess;

    // One chunk of at most preparedBlockSize samples, host channels to host channels.
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numChannels, int numSamples,
                       float* inputPeaks, float* outputPeaks) noexcept;
    void measureCorrelation (double** channels, int numChannels, int numSamples) noexcept;
    void markStateChanged();
    // Makes the preset root and user folders where they are missing; one that cannot be made is
    // said in the log.
    static void makePresetFolders();
    // Temporary files that saves stopped half-way (a kill) left in the data and preset folders.
    void removeStaleTemporaryFiles();
    void applyPendingChangedMark();

    // Order (ProcessorModuleOrder.cpp). Message thread: hands the state's order to the audio
    // thread. Audio thread, at the end of each block: carries the newest order out.
    void updateProcessorOrder();
    void runReorderStep() noexcept;

    // State (ProcessorState.cpp).
    bool sanitiseIncomingState (juce::ValueTree& tree) const;
    void applyCrossoverPartnerRule();
    class CrossoverHold;

    // The rack's own stages around the modules: master cut, dry-path alignments, smoother, limiter.
    template <typename Function>
    void forEachRackStage (Function&& f);

    double powerFactor() const noexcept { return getIsPowered() ? 1.0 : 0.0; }
    void retargetMasterGains() noexcept;

    //==============================================================================
    juce::String presetExtension { ".kqp" };
    FileWatcherThread fileWatcherThread;
    juce::ReadWriteLock orderLock;
    SaveFailureNotices saveFailureNotices;
    Preferences preferences { getDataDirectory().getChildFile ("settings.pref").getFullPathName(), &fileWatcherThread };
    ParameterManager parameterManager { this };
    // Built once the parameter tree exists; they go before the manager that owns it.
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<FavoritesManager> favoritesManager;
    juce::String stateType { "Quarvo" };
    juce::Array<ParameterManager::ParamData> parameterRecords;

    std::array<std::unique_ptr<PelboDspEffect>, numModules> modules;
    DynamicSmoother dynamicSmoother;
    VazirEru::Compression::SafetyLimiterStereoMixable<100> safetyLimiter;
    std::atomic<double> correlation { 0.0 };
    SmootherGeneric<double> correlationSmoother { 400.0, 0.0 };
    MultibandSplitter masterCutSplitter;
    MultibandAlign bassMonoAlign;
    MultibandAlign bassThroughAlign;
    std::array<MultibandAlign, numModules> moduleAligns; // indexed by module type

    std::atomic<bool> stateJustRestored { false };
    // Written by a restore on the message thread, read by parameterChanged on the thread of the
    // change (the audio thread, with the gain link).
    std::atomic<bool> isRestoringState { false };
    // A "has_changed" mark made off the message thread, written into the state there.
    MessageThreadFlag changedMark { [this] { getStateTree().setProperty (hasChangedId, true, nullptr); } };

    // The gain the link moved while its callbacks ran off the message thread: the sound follows
    // at once, the parameter (and every control and host listening to it) on the message thread,
    // so the audio thread never wakes a listener that posts a message. Not a number while none
    // waits; the latest move of each gain wins.
    std::atomic<float> linkedInputToWrite { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> linkedOutputToWrite { std::numeric_limits<float>::quiet_NaN() };
    MessageThreadFlag linkedGainMark { [this] { writeLinkedGains(); } };
    void postLinkedGain (bool isInput, double gainDb) noexcept;
    void writeLinkedGains();
    // Message thread: a restored state replaces the moves still waiting.
    void dropLinkedGains();
    template <typename Function>
    void takeLinkedGains (Function&& f);
    // Set while processBlock runs the parameter callbacks, on whatever thread the host calls it.
    bool inAudioCallback = false;

    // The module type in each slot (ModuleOrder's packing); written whole by the audio thread,
    // so a reader never sees half an order.
    std::atomic<std::uint32_t> slotOrder;

    // The newest order the message thread has posted and the audio thread not yet taken: one
    // place, overwritten by each post, so no order is ever dropped and the last one wins.
    std::atomic<std::uint32_t> orderMailbox { 0 };

    // The reorder the audio thread is carrying out (audio thread only).
    struct ModuleOrderCommand
    {
        enum State { fading = 1, idle = 2 };

        std::uint32_t newOrder = 0;
        int state = idle;
    };
    ModuleOrderCommand currentOrderCommand;

    juce::AudioBuffer<double> doubleBuffer;
    int preparedBlockSize = 0;
    bool monoToStereo = false;

    bool masterBypass = false;
    bool hostBypass = false;
    double lastInputGainDb = 0.0;
    juce::dsp::Gain<double> inputGain;
    double lastOutputGainDb = 0.0;
    juce::dsp::Gain<double> outputGain;
    // Input minus output level, in dB, that the gain link keeps.
    double gainLinkOffsetDb = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvoAudioProcessor)
};
