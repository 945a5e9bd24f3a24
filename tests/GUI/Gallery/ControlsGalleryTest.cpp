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

TEST (ControlsGalleryTest, RendersEveryControlInEachStateIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gallery::Stage stage;
    ASSERT_TRUE (stage.window().isOpen()) << "no display: window tests run under Xvfb";

    const auto entries = galleryEntries();
    std::vector<gallery::Shot> shots;
    const auto sheet = gallery::renderSheet (entries, stage, &shots);

    // Each control drew something at its size, in every state and at both scales.
    gallery::expectEveryShotDrawn (entries, shots);
    gallery::expectWritten (sheet, "ControlsGallery.png");
}
} // namespace
