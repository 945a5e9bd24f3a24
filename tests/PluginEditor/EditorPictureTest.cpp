#include "PluginEditor/EditorSession.h"

#include "PRM/Preferences.h"

#include <gtest/gtest.h>

namespace
{
// The whole editor at half, normal and double size, with a sine playing through the processor so
// that every meter shows it: build/Editor_s0.5.png, Editor_s1.png and Editor_s2.png.
TEST (EditorPictureTest, TheEditorAtThreeScalesIsWrittenIntoTheBuildFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    editortest::SineFeed feed (processor);

    struct Shot
    {
        double scale;
        const char* fileName;
        int width, height;
    };
    for (const auto& shot : { Shot { 0.5, "Editor_s0.5.png", 491, 260 }, Shot { 1.0, "Editor_s1.png", 982, 520 },
                              Shot { 2.0, "Editor_s2.png", 1964, 1040 } })
    {
        SCOPED_TRACE (shot.fileName);
        processor.getPreferences().setProperty ("scale_fac_id", shot.scale);
        QuarvoAudioProcessorEditor editor (processor, false);
        ASSERT_EQ (editor.getWidth(), shot.width);
        ASSERT_EQ (editor.getHeight(), shot.height);

        editortest::settleMetersOnSine (editor, feed);
        EXPECT_TRUE (editortest::writePicture (editor, shot.fileName));
    }
}
} // namespace
