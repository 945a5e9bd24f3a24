#include "GUI/Gallery/Gallery.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (PanelGalleryTest, RendersEveryPanelFaceIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gallery::Stage stage;
    ASSERT_TRUE (stage.window().isOpen()) << "no display: window tests run under Xvfb";
    QuarvoAudioProcessor processor;

    const auto entries = gallery::panelFaceEntries (processor);
    std::vector<gallery::Shot> shots;
    const auto sheet = gallery::renderSheet (
        entries, stage, &shots,
        { "Quarvo module panels: each panel's faces, at scale 1 and at scale 2",
          "Main and advanced page with the module on (shaded for its first rack position) and off, and the ReAmp "
          "microphone page; each panel shows the base's parts and its main and output knobs." });

    gallery::expectEveryShotDrawn (entries, shots);
    gallery::expectWritten (sheet, "PanelGallery.png");
}
} // namespace
