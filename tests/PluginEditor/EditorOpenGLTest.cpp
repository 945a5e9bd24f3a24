#include "PluginEditor/PluginEditor.h"

#include "GUI/ControlWindow.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/DesktopWindows.h"
#include "support/PictureDifference.h"

#include <gtest/gtest.h>

namespace
{
// The frames on screen settle once the first paints are through; the software picture of the
// same editor is what they must show (the two renderers may differ by a step at edges).
void expectScreenShowsTheEditor (testsupport::ForeignWindows& screen, guitest::ControlWindow& window,
                                 QuarvoAudioProcessorEditor& editor, juce::Rectangle<int> onScreen)
{
    const auto expected = editor.createComponentSnapshot (editor.getLocalBounds());
    testsupport::PictureDifference difference { 255.0, 1.0 };
    // Tests running beside this one open windows too: raised before every look, this one is on top.
    // One look a tenth of a second after each raise, for up to thirty seconds.
    for (int attempt = 0; attempt < 300 && difference.shareOfPixelsOff > 0.002; ++attempt)
    {
        window.content().toFront (false);
        guitest::ControlWindow::wait (100);
        const auto shown = screen.grabScreen (onScreen);
        ASSERT_TRUE (shown.isValid());
        difference = testsupport::differenceBetween (shown, expected);
    }
    EXPECT_LT (difference.shareOfPixelsOff, 0.002);
    EXPECT_LT (difference.meanChannelStep, 1.0);
}

// The runs with OpenGL on: under Xvfb, Mesa's software renderer stands in for a graphics card.
class EditorOpenGLTest : public ::testing::Test
{
protected:
    // The editor on screen with the context attached, until it names its renderer.
    void open (RendererChoice::OpenGLUse use)
    {
        editor = std::make_unique<QuarvoAudioProcessorEditor> (processor, use);
        window.content().addAndMakeVisible (*editor);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Before any window of ours or of others is made, as the app does.
    const bool xErrorsTolerated = (testsupport::tolerateXErrorsAsTheAppDoes(), true);
    testsupport::ForeignWindows screen;
    QuarvoAudioProcessor processor;
    const juce::Rectangle<int> onScreen { 30, 30, 982, 520 };
    guitest::ControlWindow window { onScreen };
    std::unique_ptr<QuarvoAudioProcessorEditor> editor;
};

// Asked for always, the editor keeps it.
TEST_F (EditorOpenGLTest, RendersThroughTheContextAndShowsWhatTheEditorPaints)
{
    ASSERT_TRUE (screen.isOpen()) << "no display: window tests run under Xvfb";
    open (RendererChoice::OpenGLUse::always);
    ASSERT_TRUE (editor->isUsingOpenGL());

    // A loaded machine may take a while to make the first context.
    guitest::ControlWindow::waitUntil ([&] { return editor->getRenderer().getFramesCleared() > 0; });
    ASSERT_GT (editor->getRenderer().getFramesCleared(), 0) << "the renderer never ran with an OpenGL context current";
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return editor->getOpenGLRendererName().isNotEmpty(); }));
    EXPECT_TRUE (editor->isUsingOpenGL()) << editor->getOpenGLRendererName();

    expectScreenShowsTheEditor (screen, window, *editor, onScreen);

    const auto framesBefore = editor->getRenderer().getFramesCleared();
    editor.reset(); // detaches the context before anything it draws goes
    EXPECT_GT (framesBefore, 0);
}

// By default OpenGL is let go once the context names a software rasteriser (as Mesa's llvmpipe
// under Xvfb does), and the software painter draws the same picture.
TEST_F (EditorOpenGLTest, ASoftwareRasteriserIsLeftForTheSoftwarePainter)
{
    ASSERT_TRUE (screen.isOpen()) << "no display: window tests run under Xvfb";
    open (RendererChoice::OpenGLUse::whereItHelps);
    ASSERT_TRUE (editor->isUsingOpenGL()); // until the context has named its renderer

    guitest::ControlWindow::waitUntil ([&] { return editor->getOpenGLRendererName().isNotEmpty(); });
    const auto name = editor->getOpenGLRendererName();
    ASSERT_TRUE (name.isNotEmpty()) << "no OpenGL context was made";
    EXPECT_EQ (editor->isUsingOpenGL(), ! RendererChoice::isSoftwareRasteriser (name)) << name;

    expectScreenShowsTheEditor (screen, window, *editor, onScreen);
}
} // namespace
