/*
 * For each module type, renders that panel's entries into one sheet, checks that every entry's
 * shots were drawn, and checks that the sheet was written under the panel's gallery name. One
 * processor serves all types; panelFaceEntries resets its rate on each pass.
 */
#include "GUI/Gallery/Gallery.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (PanelGalleryTest, RendersEachPanelsPagesIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    gallery::Stage stage;
    // Stops the test at once when no window can open rather than failing on every panel.
    ASSERT_TRUE (stage.window().isOpen()) << "no display: window tests run under Xvfb";
    QuarvoAudioProcessor processor;

    for (int type = 0; type < QuarvoAudioProcessor::numModules; ++type)
    {
        // Labels any failure below with the module's type index.
        SCOPED_TRACE (type);
        const auto entries = gallery::panelFaceEntries (processor, static_cast<PelboDspEffect::Type> (type));
        // Filled by renderSheet so that expectEveryShotDrawn can compare the shots against the
        // entries.
        std::vector<gallery::Shot> shots;
        const auto sheet = gallery::renderSheet (
            entries, stage, &shots,
            { "Quarvo module panel: its pages and faces, each at scale 1 and at scale 2",
              "Main page in the first and the fourth mode and switched off; advanced page with multiband off, on in "
              "Effect and in Gain mode, and switched off (and the ReAmp microphone page)." });

        gallery::expectEveryShotDrawn (entries, shots);
        gallery::expectWritten (sheet, gallery::panelGalleryName (type));
    }
}
} // namespace
