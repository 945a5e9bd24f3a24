#pragma once

#include "PRM/FileWatcherThread.h"
#include "PRM/Preferences.h"
#include "PRM/PresetManager.h"
#include "PRM/StateTestProcessor.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace testsupport
{
// Records what the library tells its listeners, as "Category/Name" for a current preset and
// "list" for a change of the library.
struct RecordingPresetListener : PresetManager::PresetManagerListener
{
    void presetChanged (const PresetManager::Preset& current) override
    {
        events.push_back (current.getPresetCategory().toString() + "/" + current.getPresetName().toString());
    }

    void presetListChanged() override { events.emplace_back ("list"); }

    int count (const juce::String& event) const { return (int) std::count (events.begin(), events.end(), event); }

    std::vector<juce::String> events;
};

// A data folder with a preset root, the state test processor and the library over them, all on
// this thread as the message thread. Managers go before the processor and the watcher thread.
class PresetFixture : public ::testing::Test
{
protected:
    PresetFixture() { root.createDirectory(); }

    ~PresetFixture() override
    {
        // Told first, a read of the library under way stops instead of being waited for.
        if (watcher != nullptr)
            watcher->stop();

        processor.setPresetManager (nullptr);
    }

    void startWatcher()
    {
        watcher = std::make_unique<FileWatcherThread>();
        watcher->startThread();
    }

    void createManager()
    {
        preferences = std::make_unique<Preferences> (settingsFile.getFullPathName(), watcher.get());
        presets = std::make_unique<PresetManager> (processor, processor.apvts(), *preferences, root, ".kqp", watcher.get());
        processor.setPresetManager (presets.get());
    }

    // The processor's present state with the given gain (and whatever else the caller changes).
    juce::ValueTree stateWithGain (float gain)
    {
        auto tree = processor.apvts().copyState();

        for (auto child : tree)
            if (child["id"] == "gain")
                child.setProperty ("value", gain, nullptr);

        return tree;
    }

    juce::File writeFile (const juce::String& relativePath, const juce::MemoryBlock& bytes)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File addPreset (const juce::String& relativePath, float gain = 0.0f)
    {
        return writeFile (relativePath, bytesOf (stateWithGain (gain)));
    }

    PresetManager::Preset preset (const juce::String& relativePath)
    {
        return presets->createPresetFromFile (root.getChildFile (relativePath));
    }

    juce::String current() const
    {
        const auto& p = presets->getCurrentPreset();
        return p.getPresetCategory().toString() + "/" + p.getPresetName().toString();
    }

    juce::StringArray namesIn (const juce::String& category) const
    {
        juce::StringArray names;

        for (const auto& p : presets->getPresetsInCategory (juce::Identifier (category)))
            names.add (p.getPresetCategory().toString() + "/" + p.getPresetName().toString());

        return names;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ScopedTempFolder home;
    juce::File root = home / "Presets";
    juce::File settingsFile = home / "settings.pref";
    StateTestProcessor processor;
    RecordingPresetListener listener;
    std::unique_ptr<FileWatcherThread> watcher;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PresetManager> presets;
};
} // namespace testsupport
