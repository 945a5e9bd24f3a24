/*
 * Defines the shared palette, the accent pairs of the modules, the help texts of every panel and
 * the font loader. The colours and texts are namespace-scope constants built during static
 * initialisation. Within this file they are initialised top to bottom, which is what lets later
 * constants be copied or derived from earlier ones. getModuleAccent and getNexaRegular build their
 * results at call time from these constants and the embedded font data.
 */
#include "GUI/Stylesheet.h"

#include "StaticData.h"

namespace Stylesheet
{
// --- Palette ------------------------------------------------------------------------------
const juce::Colour LABEL_COLOR (0xFF696969);
const juce::Colour MIX_KNOB_FILL (0xFF575757);
const juce::Colour SMALL_METER_BG (0xFFC9C9C9);
const juce::Colour HEADLINE_LABEL (0xFF757575);
const juce::Colour MAIN_SLIDER_THUMB (0xFF433E40);
// Built from raw values rather than from juce::Colours, whose constants live in another
// translation unit and may not be initialised yet.
const juce::Colour MAIN_METER_BG = juce::Colour (0xFF000000).withAlpha ((juce::uint8) 0x33);
const juce::Colour OUT_KNOB_FILL (0xFFE2E2E2);
const juce::Colour OUT_KNOB_BORDER (0xFFEAEAEA);
const juce::Colour MAIN_METER_PEAK (0xFFD55252);
// Derived from MAIN_SLIDER_THUMB, which is defined above and so already built; placed above it,
// this line would read a colour not yet initialised. withAlpha keeps the thumb's RGB and replaces
// only the alpha byte.
const juce::Colour TWO_WAY_FILL = MAIN_SLIDER_THUMB.withAlpha ((juce::uint8) 0xE6);
const juce::Colour BUTTON_TXT_INACTIVE (0xFF4D4D4D);
const juce::Colour BUTTON_TXT_ACTIVE (0xFFF0F0F0);
const juce::Colour BUTTON_INACTIVE (0xFFDEDEDE);
const juce::Colour BUTTON_ACTIVE (0xFF646464);
// withAlpha overrides the opaque alpha byte of the raw value; the RGB part stays as written.
const juce::Colour PRESET_COMBO_TEXT = juce::Colour (0xFF353535).withAlpha ((juce::uint8) 0xA6);
const juce::Colour BRIGHT_TEXT (0xFFEEEEEE);
const juce::Colour GRAY_800 (0xFF0F0F0F);
const juce::Colour RED_01 (0xFFE397A4);
const juce::Colour RED_02 (0xFFF7C0C9);
const juce::Colour BLUE_01 (0xFF87A8B4);
const juce::Colour BLUE_02 (0xFF99BECC);
const juce::Colour GREEN_01 (0xFFB3CDBB);
const juce::Colour GREEN_02 (0xFF86BE96);
const juce::Colour ORANGE_01 (0xFFEFC9A5);
const juce::Colour ORANGE_02 (0xFFE9B381);
const juce::Colour PURPLE_02 (0xFFA199B5);
// Each accent colour comes in two shades, _01 and _02, which getModuleAccent pairs per module.
const juce::Colour PURPLE_01 (0xFFB5ACCB);

// Returns the accent pair of a module by its type number: 0 gives the Format pair, 4 the Space
// pair. The table is a function-local static, built on the first call and thread-safe, from the
// palette above. Called at run time, it therefore copies colours that are already initialised.
AccentPair getModuleAccent (int moduleType)
{
    // Indexed by module type number.
    static const AccentPair accents[] {
        { PURPLE_02, PURPLE_01 }, // Format
        { RED_01, RED_02 },       // Dirt
        { ORANGE_02, ORANGE_01 }, // ReAmp
        { GREEN_02, GREEN_01 },   // Width
        { BLUE_01, BLUE_02 },     // Space
    };

    // isPositiveAndBelow also rejects negatives: -1 and 5 both fail, since the table holds five
    // pairs.
    if (! juce::isPositiveAndBelow (moduleType, (int) std::size (accents)))
    {
        // Debug builds stop here. Release builds go straight to the fallback, so callers still get
        // two drawable colours.
        jassertfalse;
        return { LABEL_COLOR, LABEL_COLOR };
    }
    return accents[moduleType];
}

// --- Help texts ------------------------------------------------------------------------------
// Shared by the five module panels.
const juce::String MOD_ON_OFF_STR ("Bypasses all audio processing done by this module.");
const juce::String MOD_OUTPUT_STR ("Controls the output gain of the module.");
const juce::String MOD_ARROWS ("Use these arrows to navigate through the modes.");
const juce::String MOD_MIX_STR ("Controls the wet mix of this module's output.");
const juce::String TONE_STR ("Controls the tonal balance of this module's output.");
const juce::String ADV_SWITCH_STR ("Toggles between the Main page and Advanced page.");
const juce::String MULTI_ON_OFF_STR ("Enables or disables multi-band processing for this module.");
const juce::String MULTI_MODE_STR ("Toggles between using the multiband to control the gain or amount of the effect for each frequency band.");
const juce::String MULTI_GAIN_STR ("Adjusts the gain of this frequency band.");
const juce::String MULTI_FRQ_STR ("Adjust the crossover frequency of this frequency band.");
const juce::String INIT_STR ("Double click this button to reset the module to default settings.");

// The editor and the preset bar.
const juce::String IN_GAIN_STR ("Controls the level of the input gain.");
const juce::String OUT_GAIN_STR ("Controls the level of the output gain.");
const juce::String LINK_GAIN_STR ("Links the input and output sliders.");
const juce::String LO_FRQ_STR ("Adjusts the frequency of the low cut filter of the wet signal.");
const juce::String HI_FRQ_STR ("Adjusts the frequency of the high cut filter of the wet signal.");
const juce::String MIX_STR ("Controls the dry/wet balance of the outgoing signal.");
const juce::String SMOOTHING_STR ("Turns on automatic smoothing that reduces the amount of harsh frequencies.");
const juce::String SAFETY_STR ("Turns on the gain safety and activates the built in limiter.");
const juce::String BYPASS_STR ("Bypasses all audio processing.");
const juce::String PRESET_BAR_STR ("Displays name of the current preset. Click to open the preset browser.");
const juce::String FAVOURITE_STR ("Adds the current preset to the favourites folder.");
const juce::String SAVE_PRESET_STR ("Saves the current settings as a new preset.");

// Each module's block holds a summary text, four mode texts in the order of the names beside them,
// then the texts of its own controls.
const juce::String FORMAT_TXT_STR ("Restricts digital audio data to produce grainy textures or much harsher digital deconstructions.");
const ModeHelpTexts FORMAT_MODE_STRS {
    "Reduces the bit depth of the incoming audio to generate digital distortion.", // Degrade
    "Reduces the sample rate of the incoming audio to generate digital distortion.", // Resample
    "A combination of a gate and bitcrusher that reduces the resolution of the audio during transients.", // Flatten
    "Digital distortion that emulates the .MP3 format and other digitally compressed audio.", // Washed
};
const juce::String FORMAT_CRUSH_STR ("Reduces the quality of the wet signal.");
const juce::String FORMAT_NOISE_STR ("Increases the noise generated by the reduction of digital audio quality.");
const juce::String FORMAT_SMOOTH_STR ("Reduces the intensity of harsh frequencies.");

const juce::String DIRT_TXT_STR ("A collection of classic saturation, distortion and fuzz algorithms.");
const ModeHelpTexts DIRT_MODE_STRS {
    "Smooth saturation for analogue warmth. Increase the drive for heavier distortion.", // Tube
    "Adds subtle warmth, glue and fullness. Increase the drive for extra punch.", // Tape
    "Introduces extra harmonics and fuzz an octave above the incoming signal.", // Rectify
    "A heavy guitar fuzz for extreme harmonic overtones.", // Fuzz
};
const juce::String DIRT_DRIVE_STR ("Controls the amount and intensity of saturation.");
const juce::String DIRT_DYNAMIC_STR ("Preserves dynamics and reduces the compressing effect of distortion.");
// A copy of FORMAT_SMOOTH_STR, so both panels show the same text. It relies on that string being
// defined above, since definitions in one file are initialised in order.
const juce::String DIRT_SMOOTH_STR (FORMAT_SMOOTH_STR);

const juce::String REAMP_TXT_STR ("Sends the incoming audio through a variety of speakers and recording equipment.");
const ModeHelpTexts REAMP_MODE_STRS {
    "Emulations of small consumer electronics speakers.", // Device
    "Emulations of medium sized guitar cabinets.", // Cabinet
    "Emulations of larger studio monitors with a rich frequency response.", // Monitors
    "Emulations of vintage recording equipment.", // Vintage
};
const juce::String REAMP_AGE_STR ("Reduces the quality and frequency response of the speaker.");
const juce::String REAMP_SPK1_STR ("Selects a smaller speaker.");
const juce::String REAMP_SPK2_STR ("Selects a larger speaker.");
const juce::String REAMP_SPKOFF_STR ("Turns the speaker off.");
const juce::String REAMP_CLOSE_STR ("Adjusts the distance of the close mic recording the speaker.");
const juce::String REAMP_ROOM_STR ("Adjusts the distance of the room mic recording the speaker.");
const juce::String REAMP_BLEND_STR ("Controls the mix between the Close and Room Mics.");
const juce::String REAMP_DRIVE_STR ("Controls how hard the speaker is driven to cause gainmatched distortion.");
const juce::String REAMP_BASSTHRU_STR ("Allows low end frequencies to be seperated from the re-amping process.");

const juce::String WIDTH_TXT_STR ("Creates and enhances the stereo spread of incoming audio.");
const ModeHelpTexts WIDTH_MODE_STRS {
    "Creates stereo width by duplicating the audio signal.", // Haas
    "Alters the balance between the mid and side signal.", // Mid/Side
    "Adds pitch variation for a chorusing effect.", // Detune
    "Reduces the width of the audio.", // Mono
};
const juce::String WIDTH_GONIOMETER_STR ("Displays the phase relationships between the left and right channels. Keep between 0 and +1 to avoid phase issues.");
const juce::String WIDTH_BALANCE_STR ("Pans the signal to the left or right.");
const juce::String WIDTH_BASSMONO_STR ("Makes the wet signal to be mono up to the specified frequency.");

const juce::String SPACE_TXT_STR ("Adds sonic reflections to build natural openess and depth.");
const ModeHelpTexts SPACE_MODE_STRS {
    "A real sounding room reverb at its smallest and a large concert hall at its largest.", // Hall
    "A classic, fast sounding plate reverb producing the sound of vibrations through metal.", // Plate
    "An emulation of the metallic sounding spring reverb from a vintage guitar amp.", // Spring
    "A slapback delay that can either add a single, realistic early reflection or create feedback mayhem.", // Slap
};
const juce::String SPACE_TIME_STR ("Controls the time for the reverb tail to decay completely.");
const juce::String SPACE_PREDLY_STR ("Controls the amount of time between the your audio and the beginning of the reverb.");
const juce::String SPACE_SIZE_STR ("Adjusts the size of the reverb and increases the length of the delays.");
const juce::String SPACE_STEREO_STR ("Adjusts the stereo width of the wet signal.");
const juce::String SPACE_DUCK_STR ("Reduces the volume of the wet signal based on the incoming signal.");
// The Space panel's cut texts copy the editor's low and high cut texts defined above, under the
// same ordering rule.
const juce::String SPACE_LO_STR (LO_FRQ_STR);
const juce::String SPACE_HI_STR (HI_FRQ_STR);

// --- Typeface -------------------------------------------------------------------------------
juce::Font getNexaRegular()
{
    // A new typeface on every call; callers take their font once, not while painting.
    auto typeface = juce::Typeface::createSystemTypefaceFor (StaticData::SansRegular_ttf,
                                                             (size_t) StaticData::SansRegular_ttfSize);
    // The typeface is built from the embedded font bytes. withExtraKerningFactor adds 0.03 of the
    // font's height between characters, spreading the letters slightly. The height is left at
    // juce::Font's default, and callers set their own, e.g. withPointHeight (13.0f * s) in the
    // preset browser.
    return juce::Font (typeface).withExtraKerningFactor (0.03f);
}
} // namespace Stylesheet
