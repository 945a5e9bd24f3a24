#pragma once

#include "PRM/ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// The least processor that can carry a parameter tree. It owns its manager the way the real
// processor does, so the manager (and what its ranges and texts point at) goes before the
// host parameters.
class ParameterTestProcessor : public juce::AudioProcessor
{
public:
    explicit ParameterTestProcessor (ParameterManager::Listener* listener = nullptr)
        : manager (listener)
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "ParameterTestProcessor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    ParameterManager manager;
};
} // namespace testsupport
