/*
 * Pins the stylesheet's shared look: each palette colour's ARGB word, the accent pair picked for
 * each module type number, every help text word for word, the mode help tables against the order
 * of each mode parameter's choices, and the embedded typeface. The help and mode tables are each
 * used twice, once for the exact-text checks and once for the glyph check. A text added to either
 * is therefore also checked for characters the typeface can draw. The fixture keeps a GUI
 * initialiser alive for the whole of each test.
 */
#include "GUI/Stylesheet.h"

#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/ValueTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Pairs a stylesheet colour, held by reference so the stylesheet's own object is read, with the
// ARGB word it must hold. The name only labels a failure.
struct NamedColour
{
    const char* name;
    const juce::Colour& colour;
    juce::uint32 argb;
};

// Each expected value is the full 32-bit word with alpha in the top byte. A colour with the right
// red, green and blue but a different alpha still fails.
const NamedColour palette[] {
    { "LABEL_COLOR", Stylesheet::LABEL_COLOR, 0xFF696969 },
    { "MIX_KNOB_FILL", Stylesheet::MIX_KNOB_FILL, 0xFF575757 },
    { "SMALL_METER_BG", Stylesheet::SMALL_METER_BG, 0xFFC9C9C9 },
    { "HEADLINE_LABEL", Stylesheet::HEADLINE_LABEL, 0xFF757575 },
    { "MAIN_SLIDER_THUMB", Stylesheet::MAIN_SLIDER_THUMB, 0xFF433E40 },
    // Black at a low alpha, not opaque black.
    { "MAIN_METER_BG", Stylesheet::MAIN_METER_BG, 0x33000000 },
    { "OUT_KNOB_FILL", Stylesheet::OUT_KNOB_FILL, 0xFFE2E2E2 },
    { "OUT_KNOB_BORDER", Stylesheet::OUT_KNOB_BORDER, 0xFFEAEAEA },
    { "MAIN_METER_PEAK", Stylesheet::MAIN_METER_PEAK, 0xFFD55252 },
    // The slider thumb's colour at alpha 0xE6.
    { "TWO_WAY_FILL", Stylesheet::TWO_WAY_FILL, 0xE6433E40 },
    { "BUTTON_TXT_INACTIVE", Stylesheet::BUTTON_TXT_INACTIVE, 0xFF4D4D4D },
    { "BUTTON_TXT_ACTIVE", Stylesheet::BUTTON_TXT_ACTIVE, 0xFFF0F0F0 },
    { "BUTTON_INACTIVE", Stylesheet::BUTTON_INACTIVE, 0xFFDEDEDE },
    { "BUTTON_ACTIVE", Stylesheet::BUTTON_ACTIVE, 0xFF646464 },
    { "PRESET_COMBO_TEXT", Stylesheet::PRESET_COMBO_TEXT, 0xA6353535 },
    { "BRIGHT_TEXT", Stylesheet::BRIGHT_TEXT, 0xFFEEEEEE },
    { "GRAY_800", Stylesheet::GRAY_800, 0xFF0F0F0F },
    { "RED_01", Stylesheet::RED_01, 0xFFE397A4 },
    { "RED_02", Stylesheet::RED_02, 0xFFF7C0C9 },
    { "BLUE_01", Stylesheet::BLUE_01, 0xFF87A8B4 },
    { "BLUE_02", Stylesheet::BLUE_02, 0xFF99BECC },
    { "GREEN_01", Stylesheet::GREEN_01, 0xFFB3CDBB },
    { "GREEN_02", Stylesheet::GREEN_02, 0xFF86BE96 },
    { "ORANGE_01", Stylesheet::ORANGE_01, 0xFFEFC9A5 },
    { "ORANGE_02", Stylesheet::ORANGE_02, 0xFFE9B381 },
    { "PURPLE_02", Stylesheet::PURPLE_02, 0xFFA199B5 },
    { "PURPLE_01", Stylesheet::PURPLE_01, 0xFFB5ACCB },
};

// Pairs a stylesheet string, held by reference, with the exact text expected. The name only labels
// a failure.
struct NamedText
{
    const char* name;
    const juce::String& text;
    const char* expected;
};

// Texts are compared in full, so any change of wording, spelling, case or punctuation in the
// stylesheet must be made here too. Each text also adds its characters to the glyph check below.
const NamedText helpTexts[] {
    { "MOD_ON_OFF_STR", Stylesheet::MOD_ON_OFF_STR, "Bypasses all audio processing done by this module." },
    { "MOD_OUTPUT_STR", Stylesheet::MOD_OUTPUT_STR, "Controls the output gain of the module." },
    { "MOD_ARROWS", Stylesheet::MOD_ARROWS, "Use these arrows to navigate through the modes." },
    { "MOD_MIX_STR", Stylesheet::MOD_MIX_STR, "Controls the wet mix of this module's output." },
    { "TONE_STR", Stylesheet::TONE_STR, "Controls the tonal balance of this module's output." },
    { "ADV_SWITCH_STR", Stylesheet::ADV_SWITCH_STR, "Toggles between the Main page and Advanced page." },
    { "MULTI_ON_OFF_STR", Stylesheet::MULTI_ON_OFF_STR, "Enables or disables multi-band processing for this module." },
    { "MULTI_MODE_STR", Stylesheet::MULTI_MODE_STR,
      "Toggles between using the multiband to control the gain or amount of the effect for each frequency band." },
    { "MULTI_GAIN_STR", Stylesheet::MULTI_GAIN_STR, "Adjusts the gain of this frequency band." },
    { "MULTI_FRQ_STR", Stylesheet::MULTI_FRQ_STR, "Adjust the crossover frequency of this frequency band." },
    { "INIT_STR", Stylesheet::INIT_STR, "Double click this button to reset the module to default settings." },

    { "IN_GAIN_STR", Stylesheet::IN_GAIN_STR, "Controls the level of the input gain." },
    { "OUT_GAIN_STR", Stylesheet::OUT_GAIN_STR, "Controls the level of the output gain." },
    { "LINK_GAIN_STR", Stylesheet::LINK_GAIN_STR, "Links the input and output sliders." },
    { "LO_FRQ_STR", Stylesheet::LO_FRQ_STR, "Adjusts the frequency of the low cut filter of the wet signal." },
    { "HI_FRQ_STR", Stylesheet::HI_FRQ_STR, "Adjusts the frequency of the high cut filter of the wet signal." },
    { "MIX_STR", Stylesheet::MIX_STR, "Controls the dry/wet balance of the outgoing signal." },
    { "SMOOTHING_STR", Stylesheet::SMOOTHING_STR,
      "Turns on automatic smoothing that reduces the amount of harsh frequencies." },
    { "SAFETY_STR", Stylesheet::SAFETY_STR, "Turns on the gain safety and activates the built in limiter." },
    { "BYPASS_STR", Stylesheet::BYPASS_STR, "Bypasses all audio processing." },
    { "PRESET_BAR_STR", Stylesheet::PRESET_BAR_STR,
      "Displays name of the current preset. Click to open the preset browser." },
    { "FAVOURITE_STR", Stylesheet::FAVOURITE_STR, "Adds the current preset to the favourites folder." },
    { "SAVE_PRESET_STR", Stylesheet::SAVE_PRESET_STR, "Saves the current settings as a new preset." },

    { "FORMAT_TXT_STR", Stylesheet::FORMAT_TXT_STR,
      "Restricts digital audio data to produce grainy textures or much harsher digital deconstructions." },
    { "FORMAT_CRUSH_STR", Stylesheet::FORMAT_CRUSH_STR, "Reduces the quality of the wet signal." },
    { "FORMAT_NOISE_STR", Stylesheet::FORMAT_NOISE_STR,
      "Increases the noise generated by the reduction of digital audio quality." },
    { "FORMAT_SMOOTH_STR", Stylesheet::FORMAT_SMOOTH_STR, "Reduces the intensity of harsh frequencies." },

    { "DIRT_TXT_STR", Stylesheet::DIRT_TXT_STR, "A collection of classic saturation, distortion and fuzz algorithms." },
    { "DIRT_DRIVE_STR", Stylesheet::DIRT_DRIVE_STR, "Controls the amount and intensity of saturation." },
    { "DIRT_DYNAMIC_STR", Stylesheet::DIRT_DYNAMIC_STR,
      "Preserves dynamics and reduces the compressing effect of distortion." },
    { "DIRT_SMOOTH_STR", Stylesheet::DIRT_SMOOTH_STR, "Reduces the intensity of harsh frequencies." },

    { "REAMP_TXT_STR", Stylesheet::REAMP_TXT_STR,
      "Sends the incoming audio through a variety of speakers and recording equipment." },
    { "REAMP_AGE_STR", Stylesheet::REAMP_AGE_STR, "Reduces the quality and frequency response of the speaker." },
    { "REAMP_SPK1_STR", Stylesheet::REAMP_SPK1_STR, "Selects a smaller speaker." },
    { "REAMP_SPK2_STR", Stylesheet::REAMP_SPK2_STR, "Selects a larger speaker." },
    { "REAMP_SPKOFF_STR", Stylesheet::REAMP_SPKOFF_STR, "Turns the speaker off." },
    { "REAMP_CLOSE_STR", Stylesheet::REAMP_CLOSE_STR, "Adjusts the distance of the close mic recording the speaker." },
    { "REAMP_ROOM_STR", Stylesheet::REAMP_ROOM_STR, "Adjusts the distance of the room mic recording the speaker." },
    { "REAMP_BLEND_STR", Stylesheet::REAMP_BLEND_STR, "Controls the mix between the Close and Room Mics." },
    { "REAMP_DRIVE_STR", Stylesheet::REAMP_DRIVE_STR,
      "Controls how hard the speaker is driven to cause gainmatched distortion." },
    { "REAMP_BASSTHRU_STR", Stylesheet::REAMP_BASSTHRU_STR,
      "Allows low end frequencies to be seperated from the re-amping process." },

    { "WIDTH_TXT_STR", Stylesheet::WIDTH_TXT_STR, "Creates and enhances the stereo spread of incoming audio." },
    { "WIDTH_GONIOMETER_STR", Stylesheet::WIDTH_GONIOMETER_STR,
      "Displays the phase relationships between the left and right channels. Keep between 0 and +1 to avoid phase issues." },
    { "WIDTH_BALANCE_STR", Stylesheet::WIDTH_BALANCE_STR, "Pans the signal to the left or right." },
    { "WIDTH_BASSMONO_STR", Stylesheet::WIDTH_BASSMONO_STR,
      "Makes the wet signal to be mono up to the specified frequency." },

    { "SPACE_TXT_STR", Stylesheet::SPACE_TXT_STR, "Adds sonic reflections to build natural openess and depth." },
    { "SPACE_TIME_STR", Stylesheet::SPACE_TIME_STR, "Controls the time for the reverb tail to decay completely." },
    { "SPACE_PREDLY_STR", Stylesheet::SPACE_PREDLY_STR,
      "Controls the amount of time between the your audio and the beginning of the reverb." },
    { "SPACE_SIZE_STR", Stylesheet::SPACE_SIZE_STR,
      "Adjusts the size of the reverb and increases the length of the delays." },
    { "SPACE_STEREO_STR", Stylesheet::SPACE_STEREO_STR, "Adjusts the stereo width of the wet signal." },
    { "SPACE_DUCK_STR", Stylesheet::SPACE_DUCK_STR,
      "Reduces the volume of the wet signal based on the incoming signal." },
    { "SPACE_LO_STR", Stylesheet::SPACE_LO_STR, "Adjusts the frequency of the low cut filter of the wet signal." },
    { "SPACE_HI_STR", Stylesheet::SPACE_HI_STR, "Adjusts the frequency of the high cut filter of the wet signal." },
};

// Each module's mode texts by mode name, so the test follows the order of the mode parameter's
// choices rather than restating it.
struct ModeTable
{
    // ID of the choice parameter whose choice list sets the order the table must follow.
    const char* modeParamID;
    // The stylesheet's table, expected to hold one text per choice, indexed by choice number.
    const Stylesheet::ModeHelpTexts& table;
    // Expected text keyed by choice name. A choice with no entry here fails the test.
    std::map<juce::String, juce::String> textByMode;
};

// std::map keeps its keys in alphabetical order, so a map's own order says nothing about the
// choice order. The test reaches each text by the name of the choice at each index instead.
const ModeTable modeTables[] {
    { "format_mode", Stylesheet::FORMAT_MODE_STRS,
      { { "Degrade", "Reduces the bit depth of the incoming audio to generate digital distortion." },
        { "Resample", "Reduces the sample rate of the incoming audio to generate digital distortion." },
        { "Flatten", "A combination of a gate and bitcrusher that reduces the resolution of the audio during transients." },
        { "Washed", "Digital distortion that emulates the .MP3 format and other digitally compressed audio." } } },
    { "dirt_mode", Stylesheet::DIRT_MODE_STRS,
      { { "Tube", "Smooth saturation for analogue warmth. Increase the drive for heavier distortion." },
        { "Tape", "Adds subtle warmth, glue and fullness. Increase the drive for extra punch." },
        { "Rectify", "Introduces extra harmonics and fuzz an octave above the incoming signal." },
        { "Fuzz", "A heavy guitar fuzz for extreme harmonic overtones." } } },
    { "ir_mode", Stylesheet::REAMP_MODE_STRS,
      { { "Device", "Emulations of small consumer electronics speakers." },
        { "Cabinet", "Emulations of medium sized guitar cabinets." },
        { "Monitors", "Emulations of larger studio monitors with a rich frequency response." },
        { "Vintage", "Emulations of vintage recording equipment." } } },
    { "width_mode", Stylesheet::WIDTH_MODE_STRS,
      { { "Haas", "Creates stereo width by duplicating the audio signal." },
        { "Mid/Side", "Alters the balance between the mid and side signal." },
        { "Detune", "Adds pitch variation for a chorusing effect." },
        { "Mono", "Reduces the width of the audio." } } },
    { "space_mode", Stylesheet::SPACE_MODE_STRS,
      { { "Hall", "A real sounding room reverb at its smallest and a large concert hall at its largest." },
        { "Plate", "A classic, fast sounding plate reverb producing the sound of vibrations through metal." },
        { "Spring", "An emulation of the metallic sounding spring reverb from a vintage guitar amp." },
        { "Slap", "A slapback delay that can either add a single, realistic early reflection or create feedback mayhem." } } },
};

// Keeps JUCE's GUI subsystem initialised for the whole of each test, so colours, fonts and
// typefaces are built and released inside its lifetime.
class StylesheetTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

// getARGB compares all four channels in one go; the name in the failure message points at the
// entry.
TEST_F (StylesheetTest, PaletteHoldsItsArgbValues)
{
    for (const auto& c : palette)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

TEST_F (StylesheetTest, ModuleAccentPairsFollowTheModuleTypeNumbers)
{
    struct Case
    {
        int type;
        juce::uint32 first, second;
    };
    // Types 0 to 4 pick the module pairs in that order, but the shade order differs by module.
    // Format, ReAmp and Width give the 02 shade first; Dirt and Space give the 01 shade first.
    // Both out-of-range numbers, -1 and 5, expect the value LABEL_COLOR holds, for both colours.
    const Case cases[] {
        { 0, 0xFFA199B5, 0xFFB5ACCB }, // Format: PURPLE_02, PURPLE_01
        { 1, 0xFFE397A4, 0xFFF7C0C9 }, // Dirt: RED_01, RED_02
        { 2, 0xFFE9B381, 0xFFEFC9A5 }, // ReAmp: ORANGE_02, ORANGE_01
        { 3, 0xFF86BE96, 0xFFB3CDBB }, // Width: GREEN_02, GREEN_01
        { 4, 0xFF87A8B4, 0xFF99BECC }, // Space: BLUE_01, BLUE_02
        // A number that names no module gets a neutral grey, never a neighbour's colours.
        { -1, 0xFF696969, 0xFF696969 },
        { 5, 0xFF696969, 0xFF696969 },
    };

    for (const auto& c : cases)
    {
        // The two colours are compared separately, so a swapped pair fails on both lines.
        const auto accent = Stylesheet::getModuleAccent (c.type);
        EXPECT_EQ (accent.first.getARGB(), c.first) << "type " << c.type;
        EXPECT_EQ (accent.second.getARGB(), c.second) << "type " << c.type;
    }
}

TEST_F (StylesheetTest, EveryHelpTextReadsAsWritten)
{
    // Wrapping the literal in juce::String makes this a full text comparison rather than a pointer
    // comparison.
    for (const auto& t : helpTexts)
        EXPECT_EQ (t.text, juce::String (t.expected)) << t.name;
}

TEST_F (StylesheetTest, ModeTablesAreIndexedAsTheModeChoices)
{
    // A manager built with a null argument is enough here, because the test only reads the
    // records' IDs and choice lists.
    ParameterManager manager (nullptr);
    const auto records = ParameterTable::build (manager);

    for (const auto& m : modeTables)
    {
        const ParameterManager::ParamData* modeRecord = nullptr;
        // The loop does not stop at a match, so if an ID appeared twice, the last record with it
        // would be used.
        for (const auto& r : records)
            if (r.paramID == m.modeParamID)
                modeRecord = &r;
        // A missing record ends the whole test, not just this module, because ASSERT returns from
        // the test body. This also keeps the null pointer from being read below.
        ASSERT_NE (modeRecord, nullptr) << m.modeParamID;
        // One text per choice, no more and no fewer: four choices need a table of size four. The
        // size is cast to int to match the choice list's size type.
        ASSERT_EQ (modeRecord->choices.size(), (int) m.table.size()) << m.modeParamID;

        for (int index = 0; index < modeRecord->choices.size(); ++index)
        {
            const auto& mode = modeRecord->choices[index];
            // A count of exactly 1 guarantees that at() below finds the name instead of throwing.
            ASSERT_EQ (m.textByMode.count (mode), 1u) << m.modeParamID << " has no text for " << mode;
            // Table position must equal choice position. For example, if choice 2 is named Tape,
            // table[2] must hold the text written for Tape.
            EXPECT_EQ (m.table[(size_t) index], m.textByMode.at (mode)) << m.modeParamID << " " << mode;
        }
    }
}

TEST_F (StylesheetTest, TypefaceComesFromTheEmbeddedDataAnewOnEveryCall)
{
    // Two calls must give two distinct typeface objects with the same name. The face is built from
    // the embedded data on each call rather than shared.
    const auto first = Stylesheet::getNexaRegular();
    const auto second = Stylesheet::getNexaRegular();

    ASSERT_NE (first.getTypefacePtr().get(), nullptr);
    ASSERT_NE (second.getTypefacePtr().get(), nullptr);
    EXPECT_NE (first.getTypefacePtr().get(), second.getTypefacePtr().get());
    EXPECT_EQ (first.getTypefacePtr()->getName(), second.getTypefacePtr()->getName());

    for (const auto& font : { first, second })
    {
        // Every font starts with 0.03 extra kerning and JUCE's default height; callers choose the
        // size themselves.
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.03f);
        EXPECT_FLOAT_EQ (font.getHeight(), juce::Font().getHeight());
    }

    // Callers size the font; the spacing and the embedded typeface stay.
    const auto sized = first.withPointHeight (26.0f);
    EXPECT_FLOAT_EQ (sized.getExtraKerningFactor(), 0.03f);
    EXPECT_NEAR (sized.getHeightInPoints(), 26.0f, 0.01f);
    // The sized font keeps the very same typeface object, so resizing does not rebuild the face.
    EXPECT_EQ (sized.getTypefacePtr().get(), first.getTypefacePtr().get());
}

// The characters the help line and the value texts show, each a real glyph of the embedded
// typeface: not empty, and not the face's "missing character" box.
TEST_F (StylesheetTest, TypefaceDrawsEveryCharacterOfTheHelpAndValueTexts)
{
    // Gathers every string the interface can show: all help and mode texts, the digits, and value
    // texts at sample inputs that are negative, zero, fractional and at either end of a percentage
    // scale.
    juce::StringArray shown;
    for (const auto& t : helpTexts)
        shown.add (t.text);
    for (const auto& m : modeTables)
        for (const auto& text : m.table)
            shown.add (text);

    shown.add ("0123456789");
    for (float v : { -100.0f, -24.0f, -3.5f, 0.0f, 12.5f, 100.0f })
    {
        shown.add (ValueTexts::percent (v, "%"));
        shown.add (ValueTexts::moduleGain (v, "db"));
        shown.add (ValueTexts::masterGain (v, "dB"));
        shown.add (ValueTexts::balance (v));
        shown.add (ValueTexts::closeDistance (v));
        shown.add (ValueTexts::roomDistance (v));
        shown.add (ValueTexts::closeRoomMix (v));
        shown.add (ValueTexts::spaceTime (v, false));
        // spaceTime is formatted with both values of its flag, so the characters of both outputs
        // are covered.
        shown.add (ValueTexts::spaceTime (v, true));
    }
    // The frequencies run from 20 Hz to 20 kHz, so texts for values below and above 1000 Hz are
    // both produced.
    for (float hz : { 20.0f, 200.0f, 2500.0f, 20000.0f })
    {
        shown.add (ValueTexts::crossoverFrequency (hz));
        shown.add (ValueTexts::cutFrequency (hz));
        shown.add (ValueTexts::bassFrequency (hz));
    }
    shown.add (ValueTexts::onOff (true));
    shown.add (ValueTexts::onOff (false));

    // A set holds each character once, so each glyph is checked only once however often it
    // appears.
    std::set<juce::juce_wchar> characters;
    for (const auto& text : shown)
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            characters.insert (p.getAndAdvance());

    auto typeface = Stylesheet::getNexaRegular().getTypefacePtr();
    ASSERT_NE (typeface.get(), nullptr);

    juce::Path missing;
    // The outline this face gives for an unmapped code point stands for its missing-character
    // shape; a real glyph must differ from it.
    typeface->getOutlineForGlyph (0xE000, missing); // a private-use code point no face maps

    for (auto c : characters)
    {
        // A space has no outline, so it would fail the emptiness check below; it is skipped.
        if (c == ' ')
            continue;

        juce::Path outline;
        // Three checks per character: the face reports an outline, the outline has some shape, and
        // the shape is not the missing-character one.
        EXPECT_TRUE (typeface->getOutlineForGlyph ((int) c, outline)) << juce::String::charToString (c);
        EXPECT_FALSE (outline.isEmpty()) << juce::String::charToString (c);
        EXPECT_FALSE (outline == missing) << juce::String::charToString (c);
    }
}
} // namespace
