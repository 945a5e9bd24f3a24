/*
 * Checks the pictures built into the program against a table of every picture the editor draws.
 * Each one must decode through EmbeddedPictures::image at its listed size and show the
 * transparency its Surface kind requires. Strips with several frames must differ from one frame to
 * the next. The resize grip is drawn as a vector to see where its ink lands. The set of embedded
 * resources must equal the table plus the grip, so an extra or a missing resource fails a test.
 */
#include "GUI/EmbeddedPictures.h"

// The generated header declares the lookup that EmbeddedPictures.h declares too; they agree.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wredundant-decls"
#include "BinaryData.h"
#pragma GCC diagnostic pop

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// How a picture meets what lies under it.
enum class Surface
{
    opaque,  // painted as the bottom layer: no transparent pixel at all
    // Checked at the centre pixel of each frame, which must be fully opaque, and then, by falling
    // through to shaped, at the four corners of the whole image.
    card,    // a shape on a transparent ground with a solid middle (in every frame of a strip)
    shaped,  // drawn over something: its corners are clear
    any      // no claim (tiny dots, fading rules, wells)
};

// One row of the table. For strips, height divided by frames gives the frame height: 4260 / 5 =
// 852, the same height as the single-frame panels.
struct Expected
{
    const char* identifier;
    int width;
    int height;
    Surface surface;
    int frames = 1;  // strips: frames stacked vertically, one per rack position
};

// Every picture the editor draws, with the pixel size its drawing code is written for.
const Expected editorPictures[] {
    // Window and content
    { "BG_png", 1964, 1040, Surface::opaque },
    { "Panel_Shadow_Layer_png", 400, 932, Surface::shaped },
    { "Hovrintarmelnexaedit_1_png", 516, 118, Surface::shaped },
    { "Vorlix_Audio_png", 201, 30, Surface::shaped },
    { "Info_png", 48, 48, Surface::shaped },
    // Sliders
    { "White_Knob_png", 80, 80, Surface::card },
    { "White_Knob_Indicator_png", 4, 38, Surface::shaped },
    { "Mix_Knob_png", 80, 80, Surface::card },
    { "Mix_Knob_Indicator_png", 4, 38, Surface::shaped },
    { "Out_Knob_Indicator_png", 2, 16, Surface::shaped },
    { "Slider_TwoWay_BG_png", 176, 18, Surface::card },
    { "Mic_Slider_Track_png", 4, 174, Surface::any },
    { "Mic_Handle_Normal_png", 64, 64, Surface::card },
    { "Mic_Handle_Hover_png", 64, 64, Surface::card },
    // Module buttons and the mode selector
    { "Toggle_BG_png", 44, 24, Surface::card },
    { "Toggle_Dot_png", 20, 20, Surface::card },
    { "Reset_Button_png", 24, 24, Surface::shaped },
    { "Combo_Left_Inactive_png", 10, 18, Surface::shaped },
    { "Combo_Left_Hover_png", 10, 18, Surface::shaped },
    { "ModeSmallDot_png", 5, 4, Surface::any },
    { "ModeLargeDot_png", 9, 8, Surface::any },
    { "Dropdown_png", 370, 270, Surface::card },
    { "PresetCheckmark_png", 17, 14, Surface::shaped },
    // Module panels
    { "BG_Panel_png", 320, 852, Surface::card },
    { "BG_Panel_Advanced_png", 320, 852, Surface::card },
    { "Main_BG_Shadows_png", 320, 4260, Surface::card, 5 },
    { "ThreeKnob_Advanced_Final_png", 320, 4260, Surface::card, 5 },
    { "Space_Advanced_Shadow_png", 320, 4260, Surface::card, 5 },
    { "Reamp_Mic_Shadow_png", 320, 852, Surface::card },
    { "Power_Shadow_png", 40, 46, Surface::shaped },
    { "Out_Knob_Shadow_png", 62, 62, Surface::shaped },
    { "Multi_BG_Shad_png", 320, 184, Surface::any },
    // Mode pictures
    { "Degrade_png", 148, 84, Surface::shaped },
    { "Resample_png", 148, 84, Surface::shaped },
    { "Flatten_png", 148, 84, Surface::shaped },
    { "Washed_png", 148, 84, Surface::shaped },
    { "Tube_png", 144, 84, Surface::shaped },
    { "Tape_png", 148, 84, Surface::shaped },
    { "Rectify_png", 144, 84, Surface::shaped },
    { "Fuzz_png", 144, 84, Surface::shaped },
    { "Device_png", 144, 84, Surface::shaped },
    { "Cabinet_png", 144, 84, Surface::shaped },
    { "Hifi_png", 144, 84, Surface::shaped },
    { "Vintage_png", 144, 84, Surface::shaped },
    { "Haas_png", 144, 84, Surface::shaped },
    { "Mid_Side_png", 144, 84, Surface::shaped },
    { "Detune_png", 144, 84, Surface::shaped },
    { "Mono_png", 144, 84, Surface::shaped },
    { "Hall_png", 144, 84, Surface::shaped },
    { "Plate_png", 144, 84, Surface::shaped },
    { "Spring_png", 144, 84, Surface::shaped },
    { "Slap_png", 144, 84, Surface::shaped },
    // ReAmp selectors, Width scale
    { "Speaker_Off_png", 37, 34, Surface::shaped },
    { "Speaker_1_png", 37, 34, Surface::shaped },
    { "Speaker_2_png", 48, 44, Surface::shaped },
    { "Mic_On_png", 160, 48, Surface::shaped },
    { "Mic_Off_png", 160, 48, Surface::shaped },
    { "Signal_On_png", 160, 48, Surface::shaped },
    { "Signal_Off_png", 160, 48, Surface::shaped },
    { "Correlation_BG_png", 176, 18, Surface::opaque },
    // Preset bar and browser
    { "Preset_Box_png", 546, 50, Surface::card },
    { "SearchIcon_png", 26, 26, Surface::shaped },
    { "Fav_Inactive_png", 24, 20, Surface::shaped },
    { "Fav_InactiveHover_png", 24, 20, Surface::shaped },
    { "Fav_Active_png", 24, 20, Surface::shaped },
    { "Fav_ActiveHover_png", 24, 20, Surface::shaped },
    { "CatMenuArrow_png", 12, 16, Surface::shaped },
    { "DividerLine_png", 320, 4, Surface::any },
    // Master buttons and the save button
    { "Bypass_Button_Inactive_png", 144, 68, Surface::card },
    { "Bypass_Button_Inactive_Hover_png", 144, 68, Surface::card },
    { "Bypass_Button_Active_png", 144, 68, Surface::card },
    { "Bypass_Button_Active_Hover_png", 144, 68, Surface::card },
    { "btn_safety_inactive_png", 68, 68, Surface::card },
    { "btn_safety_inactive_hover_png", 68, 68, Surface::card },
    { "btn_safety_active_png", 68, 68, Surface::card },
    { "btn_safety_active_hover_png", 68, 68, Surface::card },
    { "btn_smooth_inactive_png", 68, 68, Surface::card },
    { "btn_smooth_inactive_hover_png", 68, 68, Surface::card },
    { "btn_smooth_active_png", 68, 68, Surface::card },
    { "btn_smooth_active_hover_png", 68, 68, Surface::card },
    { "Link_Inactive_png", 48, 48, Surface::card },
    { "Link_Inactive_Hover_png", 48, 48, Surface::card },
    { "Link_Active_png", 48, 48, Surface::card },
    { "Link_Active_Hover_png", 48, 48, Surface::card },
    { "btn_save_inactive_png", 68, 68, Surface::card },
    { "btn_save_inactive_hover_png", 68, 68, Surface::card },
    { "btn_save_active_png", 68, 68, Surface::card },
};

// The grip is an SVG, decoded as a Drawable rather than an Image, so it stays out of the table and
// is added to the expected set on its own in the last test.
constexpr const char* resizeGrip = "Resize_svg";

// Scans every pixel and counts any with alpha below 255, so softened edges count too. A result of
// zero means the picture is fully opaque.
int countTransparent (const juce::Image& picture)
{
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() < 255)
                ++count;
    return count;
}

// Decoding goes through the framework's image cache, as the editor's does, which runs a timer.
class EmbeddedPicturesTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// Size is checked for every row. The transparency check then depends on the row's Surface, and any
// rows get only the size check.
TEST_F (EmbeddedPicturesTest, EveryPictureDecodesAtItsSizeAndMeetsWhatLiesBeneathIt)
{
    for (const auto& expected : editorPictures)
    {
        // Makes each failure name the picture it came from, since every row runs in this one loop.
        SCOPED_TRACE (expected.identifier);
        const auto picture = EmbeddedPictures::image (expected.identifier);
        // A failed ASSERT returns from the whole test at the first picture that does not decode,
        // because the pixel reads below need a valid image.
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), expected.width);
        EXPECT_EQ (picture.getHeight(), expected.height);

        // These are the indices of the last column and row, e.g. 79 for an 80-pixel knob.
        const auto right = picture.getWidth() - 1;
        const auto bottom = picture.getHeight() - 1;
        switch (expected.surface)
        {
            case Surface::opaque:
                EXPECT_EQ (countTransparent (picture), 0);
                break;

            case Surface::card:
            {
                // Samples the middle of each frame. For Main_BG_Shadows_png, frame 2 is read at
                // (160, 2 * 852 + 426 = 2130).
                const auto frameHeight = picture.getHeight() / expected.frames;
                for (int frame = 0; frame < expected.frames; ++frame)
                    EXPECT_EQ (picture.getPixelAt (picture.getWidth() / 2, frame * frameHeight + frameHeight / 2).getAlpha(), 255)
                        << "frame " << frame;
                // A card must also have clear corners. These are the corners of the whole image,
                // not of each frame.
                [[fallthrough]];
            }
            case Surface::shaped:
                for (auto corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
                    EXPECT_EQ (picture.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
                break;

            case Surface::any:
                break;
        }
    }
}

TEST_F (EmbeddedPicturesTest, UnknownIdentifierFindsNothing)
{
    // An unknown name gives null bytes from find and an invalid Image from image, rather than a
    // failure.
    EXPECT_EQ (EmbeddedPictures::find ("No_Such_Picture_png").bytes, nullptr);
    EXPECT_FALSE (EmbeddedPictures::image ("No_Such_Picture_png").isValid());
}

TEST_F (EmbeddedPicturesTest, ResizeGripIsAVectorInTheBottomRightOfItsTenByTenBox)
{
    const auto data = EmbeddedPictures::find (resizeGrip);
    ASSERT_NE (data.bytes, nullptr);
    // find reports the size as a signed value, so it is cast to size_t for the decoder.
    const auto grip = juce::Drawable::createFromImageData (data.bytes, (size_t) data.size);
    ASSERT_NE (grip, nullptr);
    // The grip's own drawing must lie inside the 0 to 10 box on both axes.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f).contains (grip->getDrawableBounds()));

    // Drawn as the resize corner draws it: the strokes gather towards the bottom-right corner.
    juce::Image drawn (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (drawn);
        // drawWithin fits the grip's bounds, centred, into 40 by 40. The check below is therefore
        // on where the strokes sit within that shape.
        grip->drawWithin (g, drawn.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    // Sums alpha rather than counting pixels, so faint antialiased edges still register as ink.
    const auto inkIn = [&drawn] (juce::Rectangle<int> area) {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ink += drawn.getPixelAt (x, y).getAlpha();
        return ink;
    };
    // There must be ink in the bottom-right quadrant and none in the top-left 14 by 14 square.
    EXPECT_GT (inkIn ({ 20, 20, 20, 20 }), 0);
    EXPECT_EQ (inkIn ({ 0, 0, 14, 14 }), 0);
}

TEST_F (EmbeddedPicturesTest, PanelStripsShadeEachRackPositionDifferently)
{
    for (const auto& expected : editorPictures)
    {
        // Single pictures have no neighbouring frame to compare with.
        if (expected.frames == 1)
            continue;
        SCOPED_TRACE (expected.identifier);

        const auto strip = EmbeddedPictures::image (expected.identifier);
        const auto frameHeight = strip.getHeight() / expected.frames;
        const auto frame = [&] (int position) {
            // Gives a view of one frame. With 852-pixel frames, position 1 covers rows 852 to
            // 1703.
            return strip.getClippedImage ({ 0, position * frameHeight, strip.getWidth(), frameHeight });
        };
        // Only adjacent frames are compared: frame 0 with 1, 1 with 2, and so on. Two equal frames
        // that are not neighbours would pass.
        for (int position = 1; position < expected.frames; ++position)
        {
            const auto previous = frame (position - 1);
            const auto current = frame (position);
            int differing = 0;
            for (int y = 0; y < frameHeight; ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    if (previous.getPixelAt (x, y) != current.getPixelAt (x, y))
                        ++differing;
            // A single differing pixel is enough. Two identical neighbouring frames fail.
            EXPECT_GT (differing, 0) << "positions " << position - 1 << " and " << position;
        }
    }
}

TEST_F (EmbeddedPicturesTest, NothingIsEmbeddedBesideTheEditorsPictures)
{
    // The set starts with the grip, so the expected size below is the table length plus one.
    std::set<std::string> named { resizeGrip };
    for (const auto& expected : editorPictures)
        named.insert (expected.identifier);
    // A duplicate identifier in the table, or one equal to the grip's, would shrink the set
    // silently. This assertion stops the test before the comparison could hide it.
    ASSERT_EQ (named.size(), std::size (editorPictures) + 1);

    std::set<std::string> embedded;
    // Reads the generated list of resource names, which holds every file embedded at build time.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        embedded.insert (BinaryData::namedResourceList[i]);
    // Equality of the two sets catches both an embedded picture that no row names and a row whose
    // picture is not embedded.
    EXPECT_EQ (embedded, named);
}
} // namespace
