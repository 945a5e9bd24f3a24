#pragma once

#include "GUI/Gallery/Gallery.h"
#include "PRM/FavoritesManager.h"
#include "PRM/PresetManager.h"
#include "PRM/StateTestProcessor.h"
#include "support/FileTestHelpers.h"

#include <memory>

namespace gallery
{
// Presets in a few categories below a temporary folder, with "Bright" starred, as the pictures of
// the preset bar and browser show them.
struct Stage::PresetLibrary
{
    PresetLibrary();
    ~PresetLibrary();

    // Makes the preset at this path below the root the current one.
    void load (const juce::String& relativePath);

    // The presets the pictures show, below a preset root, and the ones starred among them.
    static const juce::StringArray& presetPaths();
    static const juce::StringArray& starredPaths();
    // Writes every preset of presetPaths() below a root, each holding the state given.
    static void plant (const juce::File& presetRoot, const juce::MemoryBlock& state);

    testsupport::ScopedTempFolder home;
    juce::File root = home / "Presets";
    testsupport::StateTestProcessor processor;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<FavoritesManager> favourites;
    juce::Component browserStandIn; // what the bar shows and hides in the gallery
};
} // namespace gallery
