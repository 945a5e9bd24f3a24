#include "GUI/EmbeddedPictures.h"
#include "GUI/Gallery/PresetLibrary.h"
#include "GUI/PresetBrowserCover.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "GUI/PresetComponent/PresetWindow.h"
#include "PluginEditor/PresetSaving.h"

#include <gtest/gtest.h>

namespace
{
// The editor's header and ground as the editor content lays them out, with the save button, the
// preset bar and the browser in their places; the module panels are not drawn.
struct EditorStandIn : juce::Component,
                       Scalable,
                       PresetBrowserHost
{
    EditorStandIn (PresetManager& presets, FavoritesManager& favourites)
        : browser (presets, favourites),
          bar (presets, favourites, browser)
    {
        addAndMakeVisible (saveButton);
        addAndMakeVisible (bar);
        addChildComponent (browser);
    }

    bool presetWindowIsVisible() const override { return browser.isVisible(); }

    void resized() override
    {
        auto place = [this] (juce::Component& c, float x, float y, float w, float h)
        { c.setBounds (juce::Rectangle<float> (x, y, w, h).transformedBy (toSize()).toNearestInt()); };
        place (saveButton, 522.0f, 13.0f, 34.0f, 34.0f);
        place (bar, 559.0f, 16.0f, 273.0f, 25.0f);
        place (browser, 483.0f, 46.0f, 358.0f, 358.0f);
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    juce::AffineTransform toSize() const { return juce::AffineTransform::scale ((float) getWidth() / 982.0f, (float) getHeight() / 520.0f); }

    juce::Image background = EmbeddedPictures::image ("BG_png");
    SaveButton saveButton;
    PresetWindow browser;
    PresetCombo bar;
};

TEST (PresetBrowserPictureTest, TheOpenBrowserOverTheLastSlotsIsWrittenIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gallery::Stage::PresetLibrary library;
    library.load ("Basic/Bright.kqp");

    guitest::ControlWindow window ({ 0, 0, 1964, 1040 });
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    EditorStandIn editor (*library.presets, *library.favourites);
    window.add (editor, { 0, 0, 982, 520 });
    editor.setScaleFactor (1.0f);

    // Opened from the bar, then "All" chosen: the current preset's row is marked.
    window.click (window.centreOf (editor.bar).translated (60.0f, 0.0f));
    ASSERT_TRUE (editor.presetWindowIsVisible());
    editor.browser.getCategoryList().selectRow (0);
    window.move (window.centreOf (editor.browser.getCategoryList()).withY (85.0f));

    // It covers the right part of the third slot and the fourth and fifth slots.
    EXPECT_EQ (editor.browser.getBounds(), (juce::Rectangle<int> (483, 46, 358, 358)));
    EXPECT_EQ (editor.bar.getBounds(), (juce::Rectangle<int> (559, 16, 273, 25)));
    EXPECT_EQ (editor.saveButton.getBounds(), (juce::Rectangle<int> (522, 13, 34, 34)));
    EXPECT_TRUE (juce::Range<int> (344, 504).contains (editor.browser.getX()));
    EXPECT_GE (editor.browser.getRight(), 672 + 160);

    for (const auto scale : { 1.0f, 2.0f })
    {
        editor.setSize (juce::roundToInt (982 * scale), juce::roundToInt (520 * scale));
        editor.setScaleFactor (scale);
        EXPECT_EQ (editor.browser.getBounds(), (juce::Rectangle<int> (483, 46, 358, 358) * scale));
        EXPECT_EQ (editor.browser.getPresetList().getRowHeight(), juce::roundToInt (26 * scale));

        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const juce::File file (juce::String (QUARVO_BUILD_DIR) + (scale == 1.0f ? "/PresetBrowser.png" : "/PresetBrowser-x2.png"));
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        }
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (file).getBounds(), picture.getBounds());
    }
}
} // namespace
