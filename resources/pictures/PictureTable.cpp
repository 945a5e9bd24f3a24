/*
 * Holds the list of every picture the generator draws, and turns one row of it into an image.
 * pictureTable builds its rows once, on the first call, and returns the same vector every time.
 * Main walks that vector in order, writing each file, and hands the same order to the contact
 * sheet with the images it drew, so the two line up index by index. A row pairs a file name and
 * pixel size with two texts and exactly one way to draw: a whole-picture painter, a painter called
 * once per rack position for a strip of frames, or a function returning vector text. render draws
 * the raster rows, stacking frames into one tall image when a row has a frame painter.
 */
#include "PictureTable.h"

#include "Painters.h"

// The one list of the editor's pictures. resources/CMakeLists.txt reads the file names from the
// rows below (one row per line, starting with the quoted name), so keep that shape.
namespace pictures
{
// Returns a reference to one function-local static vector, so callers share it and must not
// outlive the program's statics with it.
const std::vector<PictureEntry>& pictureTable()
{
    using B = ButtonGlyph;
    using P = PanelPage;

    // Each row gives the file name, its width and height in pixels, a description and the state it
    // shows. Then come the painters: a whole-picture painter, or nullptr followed by a frame
    // painter that takes the rack position, or two nullptrs and a function returning vector text.
    // The width and height are checked against the drawn image in Main, so a painter drawing at
    // another size is reported there.
    static const std::vector<PictureEntry> table {
        // --- Editor window and content
        { "Resize.svg", 10, 10, "resize grip: three short diagonals", "", nullptr, nullptr, resizeGripSvg },
        { "BG.png", 1964, 1040, "editor ground: five slot trays, the master column's card", "", editorBackground, nullptr, nullptr, true },
        { "Panel_Shadow_Layer.png", 400, 932, "soft shadow of a panel, the panel at (40, 10, 320, 852)", "", panelDropShadow },
        { "Hovrintarmelnexaedit_1.png", 516, 118, "product wordmark \"Hovrin Tarmel\" over the module colours", "", productWordmark },
        { "Vorlix_Audio.png", 201, 30, "maker wordmark \"Vorlix Audio\"", "", makerWordmark },
        { "Info.png", 48, 48, "help line's info sign", "", infoSign },

        // --- Knobs and bars
        { "White_Knob.png", 80, 80, "light knob body", "", [] (Canvas& c) { knobBody (c, false); } },
        { "White_Knob_Indicator.png", 4, 38, "pointer of the light knob, bottom edge on the knob centre", "", [] (Canvas& c) { knobPointer (c, false); } },
        { "Mix_Knob.png", 80, 80, "dark mix knob body", "", [] (Canvas& c) { knobBody (c, true); } },
        { "Mix_Knob_Indicator.png", 4, 38, "pointer of the mix knob, bottom edge on the knob centre", "", [] (Canvas& c) { knobPointer (c, true); } },
        { "Out_Knob_Indicator.png", 2, 16, "pointer of the output knob", "", outputKnobPointer },
        { "Slider_TwoWay_BG.png", 176, 18, "recessed track of the range sliders", "", rangeBarTrack },
        { "Mic_Slider_Track.png", 4, 174, "track of the microphone sliders", "", micTrack },
        { "Mic_Handle_Normal.png", 64, 64, "microphone slider handle", "normal", [] (Canvas& c) { micHandle (c, false); } },
        { "Mic_Handle_Hover.png", 64, 64, "microphone slider handle", "under the mouse or dragged", [] (Canvas& c) { micHandle (c, true); } },

        // --- Module buttons and mode selector
        { "Toggle_BG.png", 44, 24, "track of the main/advanced page switch", "", toggleTrack },
        { "Toggle_Dot.png", 20, 20, "knob of the page switch", "", toggleDot },
        { "Reset_Button.png", 24, 24, "reset: a turning arrow", "", resetIcon },
        { "Combo_Left_Inactive.png", 10, 18, "step arrow pointing left", "normal", [] (Canvas& c) { stepArrow (c, false); } },
        { "Combo_Left_Hover.png", 10, 18, "step arrow pointing left", "under the mouse", [] (Canvas& c) { stepArrow (c, true); } },
        { "ModeSmallDot.png", 5, 4, "dot of a mode not chosen", "", [] (Canvas& c) { modeDot (c, false); } },
        { "ModeLargeDot.png", 9, 8, "dot of the chosen mode", "", [] (Canvas& c) { modeDot (c, true); } },
        { "Dropdown.png", 370, 270, "mode list card, rows at (42, 34, 288, 188), its shadow in the margins", "", modeListCard },
        { "PresetCheckmark.png", 17, 14, "check mark of the chosen row", "", checkmark },

        // --- Module panels: backgrounds, their five-frame strips and shadows
        { "BG_Panel.png", 320, 852, "main page of a panel", "module off", [] (Canvas& c) { panelBackground (c, P::main); } },
        { "BG_Panel_Advanced.png", 320, 852, "advanced page of a panel", "module off", [] (Canvas& c) { panelBackground (c, P::advanced); } },
        { "Main_BG_Shadows.png", 320, 4260, "main page with the shadows of its three knobs", "module on, one frame per rack position", nullptr,
          [] (Canvas& c, int position) { panelFrame (c, P::main, position); } },
        { "ThreeKnob_Advanced_Final.png", 320, 4260, "advanced page: two knobs over the row of three small ones", "module on, one frame per rack position", nullptr,
          [] (Canvas& c, int position) { panelFrame (c, P::advancedTwoKnobs, position); } },
        { "Space_Advanced_Shadow.png", 320, 4260, "Space advanced page: two columns of two knobs over the small row", "module on, one frame per rack position", nullptr,
          [] (Canvas& c, int position) { panelFrame (c, P::advancedFourKnobs, position); } },
        { "Reamp_Mic_Shadow.png", 320, 852, "ReAmp microphone page: two slider grooves, the blend knob, the small row", "module on", [] (Canvas& c) { panelFrame (c, P::advancedMic, -1); } },
        { "Power_Shadow.png", 40, 46, "shadow of the lit power lamp", "module on", powerLampShadow },
        { "Out_Knob_Shadow.png", 62, 62, "shadow under the output knob", "", outputKnobShadow },
        { "Multi_BG_Shad.png", 320, 184, "spectrum well with frequency and level grid", "", spectrumWell },

        // --- Format modes
        { "Degrade.png", 148, 84, "a sine and its bit-crushed staircase", "", [] (Canvas& c) { modePicture (c, Mode::degrade); } },
        { "Resample.png", 148, 84, "a sine kept only at sparse samples", "", [] (Canvas& c) { modePicture (c, Mode::resample); } },
        { "Flatten.png", 148, 84, "struck notes with their attacks levelled", "", [] (Canvas& c) { modePicture (c, Mode::flatten); } },
        { "Washed.png", 148, 84, "a tone smeared and buried in hiss", "", [] (Canvas& c) { modePicture (c, Mode::washed); } },

        // --- Dirt modes
        { "Tube.png", 144, 84, "a valve rounding the tops of a wave", "", [] (Canvas& c) { modePicture (c, Mode::tube); } },
        { "Tape.png", 148, 84, "two tape reels and the head between them", "", [] (Canvas& c) { modePicture (c, Mode::tape); } },
        { "Rectify.png", 144, 84, "a wave with its lower halves folded up", "", [] (Canvas& c) { modePicture (c, Mode::rectify); } },
        { "Fuzz.png", 144, 84, "a wave clipped square with buzzing tops", "", [] (Canvas& c) { modePicture (c, Mode::fuzz); } },

        // --- ReAmp modes, speakers and the page switch
        { "Device.png", 144, 84, "a phone's small speaker", "", [] (Canvas& c) { modePicture (c, Mode::device); } },
        { "Cabinet.png", 144, 84, "a guitar cabinet with two cones", "", [] (Canvas& c) { modePicture (c, Mode::cabinet); } },
        { "Hifi.png", 144, 84, "a pair of studio monitors", "", [] (Canvas& c) { modePicture (c, Mode::monitors); } },
        { "Vintage.png", 144, 84, "an old valve radio", "", [] (Canvas& c) { modePicture (c, Mode::vintage); } },
        { "Speaker_Off.png", 37, 34, "speaker crossed out", "no speaker", [] (Canvas& c) { speaker (c, Speaker::off); } },
        { "Speaker_1.png", 37, 34, "small speaker", "speaker 1", [] (Canvas& c) { speaker (c, Speaker::small); } },
        { "Speaker_2.png", 48, 44, "large speaker", "speaker 2", [] (Canvas& c) { speaker (c, Speaker::large); } },
        { "Mic_On.png", 160, 48, "left half of the page switch: \"Mic\"", "lit", [] (Canvas& c) { subPageHalf (c, SubPage::mic, true); } },
        { "Mic_Off.png", 160, 48, "left half of the page switch: \"Mic\"", "unlit", [] (Canvas& c) { subPageHalf (c, SubPage::mic, false); } },
        { "Signal_On.png", 160, 48, "right half of the page switch: \"Signal\"", "lit", [] (Canvas& c) { subPageHalf (c, SubPage::signal, true); } },
        { "Signal_Off.png", 160, 48, "right half of the page switch: \"Signal\"", "unlit", [] (Canvas& c) { subPageHalf (c, SubPage::signal, false); } },

        // --- Width modes and the correlation scale
        { "Haas.png", 144, 84, "left and right, one a little late", "", [] (Canvas& c) { modePicture (c, Mode::haas); } },
        { "Mid_Side.png", 144, 84, "a mid pattern over a side figure-of-eight", "", [] (Canvas& c) { modePicture (c, Mode::midSide); } },
        { "Detune.png", 144, 84, "two waves a little apart in pitch", "", [] (Canvas& c) { modePicture (c, Mode::detune); } },
        { "Mono.png", 144, 84, "left and right folded into one", "", [] (Canvas& c) { modePicture (c, Mode::mono); } },
        { "Correlation_BG.png", 176, 18, "correlation scale: a track at the dot's height", "", correlationScale, nullptr, nullptr, true },

        // --- Space modes
        { "Hall.png", 144, 84, "a click and a long, dense, fading tail", "", [] (Canvas& c) { modePicture (c, Mode::hall); } },
        { "Plate.png", 144, 84, "a hung steel plate rippling", "", [] (Canvas& c) { modePicture (c, Mode::plate); } },
        { "Spring.png", 144, 84, "a spring coil between two mounts", "", [] (Canvas& c) { modePicture (c, Mode::spring); } },
        { "Slap.png", 144, 84, "a sound and its few quieter repeats", "", [] (Canvas& c) { modePicture (c, Mode::slap); } },

        // --- Preset bar and browser
        { "Preset_Box.png", 546, 50, "preset bar box", "", presetBox },
        { "SearchIcon.png", 26, 26, "magnifier", "", searchIcon },
        { "Fav_Inactive.png", 24, 20, "favourite star, outline", "off", [] (Canvas& c) { favouriteStar (c, false, false); } },
        { "Fav_InactiveHover.png", 24, 20, "favourite star, outline", "off, under the mouse", [] (Canvas& c) { favouriteStar (c, false, true); } },
        { "Fav_Active.png", 24, 20, "favourite star, filled", "on", [] (Canvas& c) { favouriteStar (c, true, false); } },
        { "Fav_ActiveHover.png", 24, 20, "favourite star, filled", "on, under the mouse", [] (Canvas& c) { favouriteStar (c, true, true); } },
        { "CatMenuArrow.png", 12, 16, "arrow at the chosen category", "", categoryArrow },
        { "DividerLine.png", 320, 4, "rule under the fixed categories", "", dividerLine },

        // --- Master buttons and the save button
        { "Bypass_Button_Inactive.png", 144, 68, "\"Bypass\" button", "off", [] (Canvas& c) { rackButton (c, B::bypass, false, false); } },
        { "Bypass_Button_Inactive_Hover.png", 144, 68, "\"Bypass\" button", "off, under the mouse", [] (Canvas& c) { rackButton (c, B::bypass, false, true); } },
        { "Bypass_Button_Active.png", 144, 68, "\"Bypass\" button", "on", [] (Canvas& c) { rackButton (c, B::bypass, true, false); } },
        { "Bypass_Button_Active_Hover.png", 144, 68, "\"Bypass\" button", "on, under the mouse", [] (Canvas& c) { rackButton (c, B::bypass, true, true); } },
        { "btn_safety_inactive.png", 68, 68, "safety limiter button: a shield", "off", [] (Canvas& c) { rackButton (c, B::safety, false, false); } },
        { "btn_safety_inactive_hover.png", 68, 68, "safety limiter button: a shield", "off, under the mouse", [] (Canvas& c) { rackButton (c, B::safety, false, true); } },
        { "btn_safety_active.png", 68, 68, "safety limiter button: a shield", "on", [] (Canvas& c) { rackButton (c, B::safety, true, false); } },
        { "btn_safety_active_hover.png", 68, 68, "safety limiter button: a shield", "on, under the mouse", [] (Canvas& c) { rackButton (c, B::safety, true, true); } },
        { "btn_smooth_inactive.png", 68, 68, "smoothing button: a jagged line calmed", "off", [] (Canvas& c) { rackButton (c, B::smooth, false, false); } },
        { "btn_smooth_inactive_hover.png", 68, 68, "smoothing button: a jagged line calmed", "off, under the mouse", [] (Canvas& c) { rackButton (c, B::smooth, false, true); } },
        { "btn_smooth_active.png", 68, 68, "smoothing button: a jagged line calmed", "on", [] (Canvas& c) { rackButton (c, B::smooth, true, false); } },
        { "btn_smooth_active_hover.png", 68, 68, "smoothing button: a jagged line calmed", "on, under the mouse", [] (Canvas& c) { rackButton (c, B::smooth, true, true); } },
        { "Link_Inactive.png", 48, 48, "gain link button: two chain links", "off", [] (Canvas& c) { rackButton (c, B::link, false, false); } },
        { "Link_Inactive_Hover.png", 48, 48, "gain link button: two chain links", "off, under the mouse", [] (Canvas& c) { rackButton (c, B::link, false, true); } },
        { "Link_Active.png", 48, 48, "gain link button: two chain links", "on", [] (Canvas& c) { rackButton (c, B::link, true, false); } },
        { "Link_Active_Hover.png", 48, 48, "gain link button: two chain links", "on, under the mouse", [] (Canvas& c) { rackButton (c, B::link, true, true); } },
        { "btn_save_inactive.png", 68, 68, "save button: an arrow into a tray", "normal", [] (Canvas& c) { rackButton (c, B::save, false, false); } },
        { "btn_save_inactive_hover.png", 68, 68, "save button: an arrow into a tray", "under the mouse (drawn at half opacity)", [] (Canvas& c) { rackButton (c, B::save, true, true); } },
        { "btn_save_active.png", 68, 68, "save button: an arrow into a tray", "pressed", [] (Canvas& c) { rackButton (c, B::save, true, false); } },
    };
    // The same vector on every call. Its order is the order of the files written and of the
    // contact sheet's images.
    return table;
}

// Draws one raster row into an image of the row's declared size. Main then checks that size and
// encodes the image as PNG.
juce::Image render (const PictureEntry& entry)
{
    // Vector rows carry text, not a painter, so they must never reach this function. Main writes
    // their text directly and skips this call for them.
    jassert (! entry.isVector());
    // Rows without a frame painter are painted once, on a canvas of the full width and height.
    if (entry.paintFrame == nullptr)
    {
        // The row's opaque flag is passed on to the canvas, as it is for each frame below.
        Canvas canvas (entry.width, entry.height, entry.opaque);
        entry.paint (canvas);
        return canvas.image();
    }

    // Integer division: if frames() gives 5 for a 4260-high strip, each frame is 852 high, the
    // same height as the single-page panel rows. A height that does not divide evenly would leave
    // rows at the bottom unpainted; Main reports that case through its height % frames check.
    const auto frameHeight = entry.height / entry.frames();
    // RGB for opaque rows and ARGB otherwise, cleared at creation. Any rows the frames do not
    // cover stay blank: transparent for ARGB, black for RGB.
    juce::Image strip (entry.opaque ? juce::Image::RGB : juce::Image::ARGB, entry.width, entry.height, true);
    juce::Graphics g (strip);
    // Position runs from 0 to frames() − 1. It is both the rack position handed to the frame
    // painter and the frame's slot in the strip.
    for (int position = 0; position < entry.frames(); ++position)
    {
        // Each frame gets its own canvas one frame tall, so the painter draws from its own origin
        // without knowing about the strip.
        Canvas frame (entry.width, frameHeight, entry.opaque);
        entry.paintFrame (frame, position);
        // Copied at an integer offset. With 852-high frames, position 3 lands at y = 3 × 852 =
        // 2556.
        g.drawImageAt (frame.image(), 0, position * frameHeight);
    }
    return strip;
}
} // namespace pictures
