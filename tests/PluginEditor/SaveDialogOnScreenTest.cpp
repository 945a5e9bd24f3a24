#include "PluginEditor/PluginEditor.h"

#include "GUI/ControlWindow.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/ComponentTree.h"
#include "support/DesktopWindows.h"
#include "support/PictureDifference.h"

#include <gtest/gtest.h>

namespace
{
// The framework's save dialog and its boxes are top-level windows of their own, found by title.
template <typename WindowClass>
WindowClass* windowTitled (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowClass*> (desktop.getComponent (i)); window != nullptr && window->getName() == title)
            return window;
    return nullptr;
}

// The editor in an opaque top-level window, as the app shows it, in the middle of the screen where
// the framework centres its dialog. A window of the screen's own depth has no picture of it kept
// by the X server (a translucent one has), so where a window over it closes, the screen shows
// what that window left until the program repaints the area.
class OpaqueWindow : public juce::Component
{
public:
    explicit OpaqueWindow (juce::Component& content)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        centreWithSize (content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    ~OpaqueWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The X pointer stays where the server put it and the buttons are pressed by their own click
// messages, so nothing but the windows coming and going asks for a repaint.
class SaveDialogOnScreenTest : public ::testing::Test
{
protected:
    // Whether, by and by, the screen shows in a top-level window's place what it paints now.
    bool screenShowsWhatItPaints (juce::Component& topLevel)
    {
        return guitest::ControlWindow::waitUntil ([&]
        {
            if (auto* peer = topLevel.getPeer())
                screen.uncover ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
            const auto shown = screen.grabScreen (topLevel.getScreenBounds());
            const auto painted = topLevel.createComponentSnapshot (topLevel.getLocalBounds());
            return shown.isValid() && testsupport::differenceBetween (shown, painted).shareOfPixelsOff < 0.002;
        });
    }

    template <typename WindowClass>
    static WindowClass* waitForWindow (const juce::String& title)
    {
        WindowClass* found = nullptr;
        guitest::ControlWindow::waitUntil ([&] { return (found = windowTitled<WindowClass> (title)) != nullptr; });
        return found;
    }

    template <typename WindowClass>
    static bool waitUntilClosed (const juce::String& title)
    {
        return guitest::ControlWindow::waitUntil ([&] { return windowTitled<WindowClass> (title) == nullptr; });
    }

    // Presses the button with this text once it takes clicks; false when there is none.
    static bool press (juce::Component& window, const juce::String& text)
    {
        for (auto* button : testsupport::componentsOfClass<juce::TextButton> (window))
            if (button->getButtonText() == text)
            {
                if (! guitest::ControlWindow::waitUntil ([button] { return button->isEnabled(); }))
                    return false;
                button->triggerClick();
                return true;
            }
        return false;
    }

    juce::FileChooserDialogBox* openDialog()
    {
        editor.getContent().getSaveDialog().open();
        return waitForWindow<juce::FileChooserDialogBox> (dialogTitle);
    }

    static inline const juce::String dialogTitle { "Save preset" }, boxTitle { "New Folder" };

    juce::ScopedJuceInitialiser_GUI gui;
    // Before any window of ours or of others is made, as the app does.
    const bool xErrorsTolerated = (testsupport::tolerateXErrorsAsTheAppDoes(), true);
    testsupport::ForeignWindows screen;
    QuarvoAudioProcessor processor;
    QuarvoAudioProcessorEditor editor { processor, false };
    OpaqueWindow window { editor };
};

// Closed through Save, the dialog is destroyed while it is on screen, and so is the New Folder box
// over it when it is cancelled; a cancelled dialog is hidden first and destroyed after. Whether
// the uncovered area came back by itself hung on what else the program happened to ask of the X
// server meanwhile, so the rounds are repeated.
TEST_F (SaveDialogOnScreenTest, WhatTheDialogAndItsNewFolderBoxCoveredIsRepaintedWhenTheyClose)
{
    ASSERT_TRUE (screen.isOpen()) << "no display: window tests run under Xvfb";
    ASSERT_TRUE (screenShowsWhatItPaints (window));

    for (int round = 0; round < 3 && ! HasFailure(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (window.getScreenBounds().contains (dialog->getScreenBounds()));
        ASSERT_TRUE (screenShowsWhatItPaints (*dialog));
        const auto name = "Covered " + juce::String (round);
        const auto browsers = testsupport::componentsOfClass<juce::FileBrowserComponent> (*dialog);
        ASSERT_EQ (browsers.size(), 1);
        browsers[0]->setFileName (name);
        ASSERT_TRUE (press (*dialog, "Save"));
        ASSERT_TRUE (waitUntilClosed<juce::FileChooserDialogBox> (dialogTitle));
        EXPECT_TRUE (QuarvoAudioProcessor::getPresetUserDirectory().getChildFile (name + ".kqp").existsAsFile());
        EXPECT_TRUE (screenShowsWhatItPaints (window)) << "the dialog closed through Save stayed on screen over the editor";

        dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (screenShowsWhatItPaints (*dialog));
        ASSERT_TRUE (press (*dialog, "New Folder"));
        auto* box = waitForWindow<juce::AlertWindow> (boxTitle);
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (screenShowsWhatItPaints (*box));
        ASSERT_TRUE (press (*box, "Cancel"));
        ASSERT_TRUE (waitUntilClosed<juce::AlertWindow> (boxTitle));
        EXPECT_TRUE (screenShowsWhatItPaints (*dialog)) << "the New Folder box stayed on screen over the dialog";

        ASSERT_TRUE (press (*dialog, "Cancel"));
        ASSERT_TRUE (waitUntilClosed<juce::FileChooserDialogBox> (dialogTitle));
        EXPECT_TRUE (screenShowsWhatItPaints (window)) << "the cancelled dialog stayed on screen over the editor";
    }
}
} // namespace
