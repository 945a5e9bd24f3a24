/*
 * Tests the IR panel in two layers. Pure speaker-selector geometry and selection helpers are
 * checked against worked numbers. A TestIR panel, placed in a real window by PanelInWindow, is
 * driven through parameter sets, clicks, drags and pointer moves. TestIR counts the parameter
 * changes that reach it on the message thread. Changes made by a click or from another thread are
 * expected only after the message loop runs, so those checks go through waitUntil or
 * drainMessageLoop. The layout checks name each control through controlsOf and compare the shown
 * set against space-separated name lists.
 */
#include "GUI/IRComponent/IRComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/IRComponent/SpeakerSelectGeometry.h"
#include "GUI/PanelInWindow.h"
#include "GUI/Stylesheet.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
using juce::Point;
using juce::Rectangle;
namespace SpeakerGeometry = SpeakerSelectGeometry;

TEST (SpeakerSelectGeometryTest, ButtonsLabelPictureAndPointerArea)
{
    // At scale 1 the three buttons sit in the top 15 units; at scale 2 every coordinate doubles,
    // so Off goes from x 112, width 34 to x 224, width 68.
    const auto one = SpeakerGeometry::buttonAreas (1.0f);
    EXPECT_EQ (one.one, (Rectangle<float> (75, 0, 15, 15)));
    EXPECT_EQ (one.two, (Rectangle<float> (93, 0, 15, 15)));
    EXPECT_EQ (one.off, (Rectangle<float> (112, 0, 34, 15)));
    EXPECT_EQ (SpeakerGeometry::buttonAreas (2.0f).off, (Rectangle<float> (224, 0, 68, 30)));

    // The label area follows the box size: doubling 160x46 to 320x92 doubles 69x15 to 138x30.
    EXPECT_EQ (SpeakerGeometry::labelArea (160, 46), (Rectangle<int> (0, 0, 69, 15)));
    EXPECT_EQ (SpeakerGeometry::labelArea (320, 92), (Rectangle<int> (0, 0, 138, 30)));

    // Half the picture's pixels times the scale, centred across and in the bottom 24 units.
    EXPECT_EQ (SpeakerGeometry::pictureArea (160, 46, 1.0f, { 48, 44 }), (Rectangle<float> (68, 23, 24, 22)));
    // Worked: 37x34 halves to 18.5x17. Across, (160 - 18.5) / 2 = 70.75. The band starts at 46 -
    // 24 = 22, so down is 22 + (24 - 17) / 2 = 25.5.
    EXPECT_EQ (SpeakerGeometry::pictureArea (160, 46, 1.0f, { 37, 34 }), (Rectangle<float> (70.75f, 25.5f, 18.5f, 17)));
    // At scale 2 the picture is full size and the band is 48 units, so y = (92 - 48) + (48 - 44) /
    // 2 = 46.
    EXPECT_EQ (SpeakerGeometry::pictureArea (320, 92, 2.0f, { 48, 44 }), (Rectangle<float> (136, 46, 48, 44)));
    // A box lower than the band keeps the picture inside it.
    EXPECT_EQ (SpeakerGeometry::pictureArea (160, 20, 1.0f, { 48, 44 }), (Rectangle<float> (68, -1, 24, 22)));

    // One pointer probe against a 160x46 box, with whether the selector should take it.
    struct Case
    {
        int x, y;
        bool takes;
    };
    // Only the upper rows take the pointer: y 22 is taken but y 23 is not, and anything left of,
    // right of or above the box is refused. The lower part is left to the controls beneath.
    for (const auto& c : { Case { 0, 0, true }, Case { 159, 22, true }, Case { 10, 23, false }, Case { 160, 5, false },
                           Case { -1, 5, false }, Case { 5, -1, false } })
        EXPECT_EQ (SpeakerGeometry::takesPointer (c.x, c.y, 160, 46), c.takes) << c.x << ", " << c.y;
}

TEST (SpeakerSelectGeometryTest, ParameterValuesSelectOneSpeakerAndLightOnlyItsButton)
{
    struct Case
    {
        float value;
        int speaker;
        std::array<bool, 3> lit; // "1", "2", "Off"
    };
    // Values between speakers round to one (0.6 gives 1), values past either end clamp to 0 or 2,
    // and the lit array is ordered "1", "2", "Off", so speaker 0 lights Off.
    for (const auto& c : { Case { 0.0f, 0, { false, false, true } }, Case { 0.6f, 1, { true, false, false } },
                           Case { 2.0f, 2, { false, true, false } }, Case { 7.0f, 2, { false, true, false } },
                           Case { -3.0f, 0, { false, false, true } } })
    {
        EXPECT_EQ (SpeakerGeometry::speakerOf (c.value), c.speaker) << c.value;
        EXPECT_EQ (SpeakerGeometry::litButtons (SpeakerGeometry::speakerOf (c.value)), c.lit) << c.value;
    }
    // An index outside 0 to 2 lights no button at all.
    EXPECT_EQ (SpeakerGeometry::litButtons (-1), (std::array<bool, 3> { false, false, false }));
}

// The panel, counting the parameter changes that reach it on the message thread.
struct TestIR : IRComponent
{
    using IRComponent::IRComponent;
    using IRComponent::multibandModeButton;

    // Counts before passing the change on, and only on the message thread, so a call made directly
    // from another thread leaves the count unchanged.
    void parameterChanged (const juce::String& parameterID, float newValue) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++changesOnMessageThread[parameterID];
        IRComponent::parameterChanged (parameterID, newValue);
    }

    // Per parameter ID, how many changes arrived on the message thread.
    std::map<juce::String, int> changesOnMessageThread;
};

class IRComponentTest : public guitest::PanelInWindow<TestIR>
{
protected:
    // Places an IR panel at the given scale; the default scale is 1.
    TestIR& place (float scale = 1.0f) { return PanelInWindow::place (PelboDspEffect::Type::IR, scale); }

    // The names here are the words used in the shown strings of the layout test, so a name must
    // match its control exactly.
    std::vector<std::pair<const char*, juce::Component*>> controlsOf (TestIR& p)
    {
        return { { "age", &p.getLargeKnob (0) },
                 { "tone", &p.getLargeKnob (1) },
                 { "mix", &p.getLargeKnob (2) },
                 { "output", &p.getOutputKnob() },
                 { "mode", &p.getModeSelector() },
                 { "spectrum", &p.getSpectrum() },
                 { "bands", &p.getBandEditor() },
                 { "gains", &p.getGainEditor() },
                 { "bandMode", &p.multibandModeButton },
                 { "micSignal", &p.getMicSignalButton() },
                 { "drive", &p.getOwnKnob (IRComponent::driveKnob) },
                 { "bass", &p.getOwnKnob (IRComponent::bassThroughKnob) },
                 { "speaker", &p.getSpeakerSelectBox() },
                 { "close", &p.getOwnKnob (IRComponent::closeSlider) },
                 { "room", &p.getOwnKnob (IRComponent::roomSlider) },
                 { "blend", &p.getOwnKnob (IRComponent::blendKnob) },
                 { "smallAge", &p.getSmallKnob (0) },
                 { "smallTone", &p.getSmallKnob (1) },
                 { "smallMix", &p.getSmallKnob (2) } };
    }

    // True only when all three toggle states equal litButtons for that speaker, so a second lit
    // button also fails.
    bool lit (const std::array<const SpeakerSelectBox::SpkButton*, 3>& buttons, int speaker)
    {
        const auto expected = SpeakerGeometry::litButtons (speaker);
        for (size_t i = 0; i < 3; ++i)
            if (buttons[i]->getToggleState() != expected[i])
                return false;
        return true;
    }
};

TEST_F (IRComponentTest, FiveLayoutsFollowPageSubPageAndMultibandMode)
{
    auto& p = place();
    const auto controls = controlsOf (p);
    // Trailing spaces let the lists be joined by plain concatenation.
    const juce::String always = "output mode ";
    const juce::String advanced = always + "spectrum bandMode micSignal smallAge smallTone smallMix ";

    struct Row
    {
        bool advanced, micPage, gainMode;
        juce::String shown;
    };
    // In this order: the multiband mode switched on the main page shows no editor, and the
    // advanced page opens on the editor of the mode then current.
    const Row rows[] {
        { false, true, false, always + "age tone mix" },
        { false, true, true, always + "age tone mix" },
        { true, true, true, advanced + "gains speaker close room blend" },
        { true, true, false, advanced + "bands speaker close room blend" },
        { true, false, false, advanced + "bands drive bass" },
        { true, false, true, advanced + "gains drive bass" },
        { false, false, true, always + "age tone mix" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shown);
        // The mic page and mode are set before the advanced switch, so each page opens on the
        // state of the row.
        set ("ir_show_mic", row.micPage ? 1.0f : 0.0f);
        set ("ir_multiband_mode", row.gainMode ? 1.0f : 0.0f);
        set ("ir_advanced", row.advanced ? 1.0f : 0.0f);
        guitest::expectShownExactly (controls, row.shown);
        // The mic page counts as showing only on the advanced page, while the switch's toggle
        // follows ir_show_mic on every page.
        EXPECT_EQ (p.isShowingMicPage(), row.advanced && row.micPage);
        EXPECT_EQ (p.getMicSignalButton().getToggleState(), row.micPage);
    }
}

TEST_F (IRComponentTest, SpeakerButtonsActAsARadioGroupAndSetTheParameterFromTheMessageLoop)
{
    auto& p = place();
    set ("ir_advanced", 1.0f);
    auto& box = p.getSpeakerSelectBox();
    const std::array<const SpeakerSelectBox::SpkButton*, 3> buttons { &box.button1, &box.button2, &box.buttonOff };
    // The test starts from ir_size 1, which lights the button for the small speaker.
    ASSERT_EQ (valueOf ("ir_size"), 1.0f);
    ASSERT_TRUE (lit (buttons, SpeakerGeometry::small));

    // The lit button stays lit and nothing changes.
    window.click (centreOf (box.button1));
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::small));
    EXPECT_EQ (box.getSelectedItemIndex(), SpeakerGeometry::small);
    // The loop is drained so that a change posted by the click would have landed before the
    // parameter is checked.
    testsupport::drainMessageLoop();
    EXPECT_EQ (valueOf ("ir_size"), 1.0f);

    // "2": lit and pictured at once, the parameter follows from the message loop.
    window.click (centreOf (box.button2));
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::large));
    EXPECT_EQ (box.getSpeakerImage(), EmbeddedPictures::image ("Speaker_2_png"));
    // Right after the click, button and picture have changed but the parameter has not; the value
    // arrives only through the message loop.
    EXPECT_EQ (valueOf ("ir_size"), 1.0f);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return valueOf ("ir_size") == 2.0f; }));

    window.click (centreOf (box.buttonOff));
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return valueOf ("ir_size") == 0.0f; }));
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::off));
    EXPECT_EQ (box.getSpeakerImage(), EmbeddedPictures::image ("Speaker_Off_png"));

    // The pointer over an unlit button fills it in the ReAmp colour; the choice stays.
    const auto pillEdge = [&] { return box.button2.createComponentSnapshot (box.button2.getLocalBounds()).getPixelAt (7, 2); };
    EXPECT_NE (pillEdge(), Stylesheet::ORANGE_02);
    window.move (centreOf (box.button2));
    EXPECT_EQ (pillEdge(), Stylesheet::ORANGE_02);
    // Drained again to show that hovering posts no parameter change.
    testsupport::drainMessageLoop();
    EXPECT_EQ (valueOf ("ir_size"), 0.0f);
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::off));
}

TEST_F (IRComponentTest, SpeakerChangesFromPresetsOrOtherThreadsLightTheirButton)
{
    auto& p = place();
    auto& box = p.getSpeakerSelectBox();
    const std::array<const SpeakerSelectBox::SpkButton*, 3> buttons { &box.button1, &box.button2, &box.buttonOff };

    // On the message thread the panel hears of the change before the box's attachment does.
    set ("ir_size", 2.0f);
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::large));
    EXPECT_EQ (box.getSelectedItemIndex(), SpeakerGeometry::large);

    auto* size = processor.getParameterManager().getAPVTS()->getParameter ("ir_size");
    // The thread is joined, so the change is complete, yet the buttons still show the old speaker
    // until the message loop delivers it.
    std::thread ([size] { size->setValueNotifyingHost (0.0f); }).join();
    EXPECT_TRUE (lit (buttons, SpeakerGeometry::large));
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return lit (buttons, SpeakerGeometry::off) && box.getSelectedItemIndex() == SpeakerGeometry::off; }));
}

TEST_F (IRComponentTest, TheSelectorsLowerHalfLeavesClicksToTheMicrophoneSlidersAndNoClickOpensAList)
{
    auto& p = place();
    set ("ir_advanced", 1.0f);
    const auto box = p.getSpeakerSelectBox().getBounds().toFloat();
    const auto before = valueOf ("ir_near_dist");

    // Over the top of the Close slider, in the upper half: the selector takes it and does nothing.
    const auto upper = inWindow (Point<float> (30.0f, box.getY() + 18.0f));
    window.press (upper);
    window.drag (upper + Point<float> (0.0f, -40.0f));
    window.release (upper + Point<float> (0.0f, -40.0f));
    EXPECT_EQ (valueOf ("ir_near_dist"), before);
    EXPECT_FALSE (p.getSpeakerSelectBox().isPopupActive());

    // In the lower half the Close slider gets the drag.
    const auto lower = inWindow (Point<float> (30.0f, box.getY() + 30.0f));
    window.press (lower);
    window.drag (lower + Point<float> (0.0f, -40.0f));
    window.release (lower + Point<float> (0.0f, -40.0f));
    EXPECT_NE (valueOf ("ir_near_dist"), before);
    testsupport::drainMessageLoop();
    EXPECT_FALSE (p.getSpeakerSelectBox().isPopupActive());
}

TEST_F (IRComponentTest, MicrophonePageByDefaultOnItsOwnBackgroundAndTheSwitchPicturesFollowIt)
{
    // At scale 2 the backgrounds are drawn pixel for pixel; left of the Close slider only the
    // background shows.
    auto& p = place (2.0f);
    set ("ir_advanced", 1.0f);
    // At scale 2 this strip at the panel's left edge shows only background on either page.
    const Rectangle<int> freeArea (0, 500, 24, 160);
    // Samples every second pixel and compares the panel's row y with row frameTop + y of the face
    // image.
    const auto showsFace = [&] (const juce::Image& face, int frameTop)
    {
        const auto shot = p.createComponentSnapshot (p.getLocalBounds());
        for (int y = freeArea.getY(); y < freeArea.getBottom(); y += 2)
            for (int x = freeArea.getX(); x < freeArea.getRight(); x += 2)
                if (shot.getPixelAt (x, y).getARGB() != face.getPixelAt (x, frameTop + y).getARGB())
                    return false;
        return true;
    };
    const auto micFace = EmbeddedPictures::image ("Reamp_Mic_Shadow_png");
    const auto knobFaces = EmbeddedPictures::image ("ThreeKnob_Advanced_Final_png");
    // frameTop for the three-knob face, whose image is read from this row offset.
    const auto rackPosition = 2 * 852; // the ReAmp module's slot in the default order

    ASSERT_EQ (valueOf ("ir_show_mic"), 1.0f);
    EXPECT_TRUE (p.isShowingMicPage());
    EXPECT_TRUE (showsFace (micFace, 0));
    // The switch shows two pictures at once: first the microphone one, then the signal one, each
    // swapping between On and Off.
    EXPECT_EQ (*p.getMicSignalButton().getShownPictures().first, EmbeddedPictures::image ("Mic_On_png"));
    EXPECT_EQ (*p.getMicSignalButton().getShownPictures().second, EmbeddedPictures::image ("Signal_Off_png"));

    // A click on the switch: the signal page on the three-knob face.
    window.click (centreOf (p.getMicSignalButton()));
    EXPECT_EQ (valueOf ("ir_show_mic"), 0.0f);
    EXPECT_FALSE (p.isShowingMicPage());
    EXPECT_TRUE (showsFace (knobFaces, rackPosition));
    EXPECT_EQ (*p.getMicSignalButton().getShownPictures().first, EmbeddedPictures::image ("Mic_Off_png"));
    EXPECT_EQ (*p.getMicSignalButton().getShownPictures().second, EmbeddedPictures::image ("Signal_On_png"));
}

TEST_F (IRComponentTest, AMicPageChangeFromAnotherThreadArrivesOnceFromTheMessageLoop)
{
    auto& p = place();
    set ("ir_advanced", 1.0f);
    ASSERT_TRUE (p.isShowingMicPage());
    auto* showMic = processor.getParameterManager().getAPVTS()->getParameter ("ir_show_mic");

    // After the join, the page is still the mic page; it changes only once the message loop runs.
    std::thread ([showMic] { showMic->setValueNotifyingHost (0.0f); }).join();
    EXPECT_TRUE (p.isShowingMicPage());
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return ! p.isShowingMicPage(); }));
    // The signal page shows the drive knob and hides the microphone sliders.
    EXPECT_TRUE (p.getOwnKnob (IRComponent::driveKnob).isVisible());
    EXPECT_FALSE (p.getOwnKnob (IRComponent::closeSlider).isVisible());

    testsupport::drainMessageLoop();
    // After draining, exactly one change has reached the panel on the message thread, so the
    // change is not delivered twice.
    EXPECT_EQ (p.changesOnMessageThread["ir_show_mic"], 1);
}
} // namespace
