#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace testsupport
{
// The app's title, as its window and its settings file are named.
inline const juce::String appTitle { "Hovrin Tarmel" };

// The wrapper keeps its settings, the processor state and the audio setup among them, in ~/.config
// (the test's own HOME).
inline juce::File wrapperSettingsFile()
{
    return juce::File ("~/.config").getChildFile (appTitle + ".settings");
}

inline std::unique_ptr<juce::PropertiesFile> openWrapperSettings()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (wrapperSettingsFile(), options);
}
} // namespace testsupport
