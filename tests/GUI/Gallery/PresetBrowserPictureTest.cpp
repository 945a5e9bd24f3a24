#include "GUI/ControlWindow.h"
#include "GUI/Gallery/PresetLibrary.h"
#include "PRM/Preferences.h"
#include "PluginEditor/EditorSession.h"

#include <gtest/gtest.h>

namespace
{
using Library = gallery::Stage::PresetLibrary;

// The real editor with the browser open over the last module slots, under the preset bar and
// the save button: build/PresetBrowser.png and PresetBrowser-x2.png.
TEST (PresetBrowserPictureTest, TheOpenBrowserOverTheLastSlotsIsWrittenIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        // The library of the gallery, in the processor's own preset folder, of the processor's state.
        QuarvoAudioProcessor donor;
        juce::MemoryBlock state;
        donor.getStateInformation (state);
        Library::plant (QuarvoAudioProcessor::getPresetRootDirectory(), state);
    }

    QuarvoAudioProcessor processor;
    auto& presets = processor.getPresetManager();
    const auto presetAt = [&] (const juce::String& path)
    { return presets.createPresetFromFile (QuarvoAudioProcessor::getPresetRootDirectory().getChildFile (path)); };
    for (const auto& path : Library::starredPaths())
        processor.getFavoritesManager().setFavorite (presetAt (path), true);
    ASSERT_TRUE (presets.loadPreset (presetAt ("Basic/Bright.kqp")));
    processor.getPreferences().setProperty ("scale_fac_id", 1.0);

    guitest::ControlWindow window ({ 0, 0, 1000, 540 });
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    QuarvoAudioProcessorEditor editor (processor, false);
    window.add (editor, { 0, 0, 982, 520 });
    auto& content = editor.getContent();
    auto& browser = content.getPresetWindow();

    // Opened from the bar, then "All" chosen: the current preset's row is marked.
    window.click (window.centreOf (content.getPresetCombo()).translated (60.0f, 0.0f));
    ASSERT_TRUE (content.presetWindowIsVisible());
    browser.getCategoryList().selectRow (0);
    window.move (window.centreOf (browser.getCategoryList()).withY (85.0f));

    // It covers the right part of the third slot and the fourth and fifth slots.
    EXPECT_TRUE (juce::Range<int> (344, 504).contains (browser.getX()));
    EXPECT_GE (browser.getRight(), 672 + 160);

    editortest::SineFeed feed (processor);
    editortest::settleMetersOnSine (editor, feed);

    for (const auto scale : { 1.0f, 2.0f })
    {
        editor.setSize (juce::roundToInt (982 * scale), juce::roundToInt (520 * scale));
        EXPECT_EQ (browser.getBounds(), (juce::Rectangle<int> (483, 46, 358, 358) * scale));
        EXPECT_EQ (browser.getPresetList().getRowHeight(), juce::roundToInt (26 * scale));
        EXPECT_TRUE (editortest::writePicture (editor, scale == 1.0f ? "PresetBrowser.png" : "PresetBrowser-x2.png"));
    }
    window.content().removeChildComponent (&editor);
}
} // namespace
