#include "GUI/Gallery/Gallery.h"

#include <gtest/gtest.h>

namespace
{
// Every group of the gallery, in the order the sheet shows them. A new group of controls is
// one more function in this list.
std::vector<gallery::Entry> galleryEntries()
{
    std::vector<gallery::Entry> all;
    for (const auto& group : { gallery::sliderEntries(), gallery::buttonEntries(), gallery::selectorEntries(),
                               gallery::meterEntries(), gallery::spectrumEntries(), gallery::presetEntries() })
        all.insert (all.end(), group.begin(), group.end());
    return all;
}

bool hasInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

TEST (ControlsGalleryTest, RendersEveryControlInEachStateIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gallery::Stage stage;
    ASSERT_TRUE (stage.window().isOpen()) << "no display: window tests run under Xvfb";

    const auto entries = galleryEntries();
    std::vector<gallery::Shot> shots;
    const auto sheet = gallery::renderSheet (entries, stage, &shots);

    // Each control drew something at its size, in every state and at both scales.
    size_t shot = 0;
    for (const auto& entry : entries)
        for (const auto& state : entry.states)
            for (float scale : { 1.0f, 2.0f })
            {
                SCOPED_TRACE ((entry.title + ", " + state.caption + ", x" + juce::String (scale)).toStdString());
                ASSERT_LT (shot, shots.size());
                const auto& image = shots[shot++].image;
                EXPECT_EQ (image.getWidth(), juce::roundToInt (entry.designSize.x * scale));
                EXPECT_EQ (image.getHeight(), juce::roundToInt (entry.designSize.y * scale));
                EXPECT_TRUE (hasInk (image));
            }
    EXPECT_EQ (shot, shots.size());

    const juce::File file (QUARVO_BUILD_DIR "/ControlsGallery.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (reread.getBounds(), sheet.getBounds());
}
} // namespace
