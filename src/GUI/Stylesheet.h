#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The shared look of every screen: the palette, the module accent colours, the help texts and
// the typeface. Everything here is set during static initialisation and never changes.
namespace Stylesheet
{
// --- Palette ------------------------------------------------------------------------------
extern const juce::Colour LABEL_COLOR;
extern const juce::Colour MIX_KNOB_FILL;
extern const juce::Colour SMALL_METER_BG;
extern const juce::Colour HEADLINE_LABEL;
extern const juce::Colour MAIN_SLIDER_THUMB;
extern const juce::Colour MAIN_METER_BG;
extern const juce::Colour OUT_KNOB_FILL;
extern const juce::Colour OUT_KNOB_BORDER;
extern const juce::Colour MAIN_METER_PEAK;
extern const juce::Colour TWO_WAY_FILL;
extern const juce::Colour BUTTON_TXT_INACTIVE;
extern const juce::Colour BUTTON_TXT_ACTIVE;
extern const juce::Colour BUTTON_INACTIVE;
extern const juce::Colour BUTTON_ACTIVE;
extern const juce::Colour PRESET_COMBO_TEXT;
extern const juce::Colour BRIGHT_TEXT;
extern const juce::Colour GRAY_800;
extern const juce::Colour RED_01;
extern const juce::Colour RED_02;
extern const juce::Colour BLUE_01;
extern const juce::Colour BLUE_02;
extern const juce::Colour GREEN_01;
extern const juce::Colour GREEN_02;
extern const juce::Colour ORANGE_01;
extern const juce::Colour ORANGE_02;
extern const juce::Colour PURPLE_02;
extern const juce::Colour PURPLE_01;

// Each module's two shades: the darker first, the lighter second.
struct AccentPair
{
    juce::Colour first;
    juce::Colour second;
};

// The pair of a module by its type number (0 Format, 1 Dirt, 2 ReAmp, 3 Width, 4 Space); any
// other number is a caller's fault and gets the neutral label grey for both shades.
AccentPair getModuleAccent (int moduleType);

// --- Help texts of the module panels -------------------------------------------------------
extern const juce::String MOD_ON_OFF_STR;
extern const juce::String MOD_OUTPUT_STR;
extern const juce::String MOD_ARROWS;
extern const juce::String MOD_MIX_STR;
extern const juce::String TONE_STR;
extern const juce::String ADV_SWITCH_STR;
extern const juce::String MULTI_ON_OFF_STR;
extern const juce::String MULTI_MODE_STR;
extern const juce::String MULTI_GAIN_STR;
extern const juce::String MULTI_FRQ_STR;
extern const juce::String INIT_STR;

// --- Help texts of the editor and the preset bar --------------------------------------------
extern const juce::String IN_GAIN_STR;
extern const juce::String OUT_GAIN_STR;
extern const juce::String LINK_GAIN_STR;
extern const juce::String LO_FRQ_STR;
extern const juce::String HI_FRQ_STR;
extern const juce::String MIX_STR;
extern const juce::String SMOOTHING_STR;
extern const juce::String SAFETY_STR;
extern const juce::String BYPASS_STR;
extern const juce::String PRESET_BAR_STR;
extern const juce::String FAVOURITE_STR;
extern const juce::String SAVE_PRESET_STR;

// --- Help texts of the modules; a mode table holds one text per mode choice, in choice order -
using ModeHelpTexts = std::array<juce::String, 4>;

extern const juce::String FORMAT_TXT_STR;
extern const ModeHelpTexts FORMAT_MODE_STRS;
extern const juce::String FORMAT_CRUSH_STR;
extern const juce::String FORMAT_NOISE_STR;
extern const juce::String FORMAT_SMOOTH_STR;

extern const juce::String DIRT_TXT_STR;
extern const ModeHelpTexts DIRT_MODE_STRS;
extern const juce::String DIRT_DRIVE_STR;
extern const juce::String DIRT_DYNAMIC_STR;
extern const juce::String DIRT_SMOOTH_STR;

extern const juce::String REAMP_TXT_STR;
extern const ModeHelpTexts REAMP_MODE_STRS;
extern const juce::String REAMP_AGE_STR;
extern const juce::String REAMP_SPK1_STR;
extern const juce::String REAMP_SPK2_STR;
extern const juce::String REAMP_SPKOFF_STR;
extern const juce::String REAMP_CLOSE_STR;
extern const juce::String REAMP_ROOM_STR;
extern const juce::String REAMP_BLEND_STR;
extern const juce::String REAMP_DRIVE_STR;
extern const juce::String REAMP_BASSTHRU_STR;

extern const juce::String WIDTH_TXT_STR;
extern const ModeHelpTexts WIDTH_MODE_STRS;
extern const juce::String WIDTH_GONIOMETER_STR;
extern const juce::String WIDTH_BALANCE_STR;
extern const juce::String WIDTH_BASSMONO_STR;

extern const juce::String SPACE_TXT_STR;
extern const ModeHelpTexts SPACE_MODE_STRS;
extern const juce::String SPACE_TIME_STR;
extern const juce::String SPACE_PREDLY_STR;
extern const juce::String SPACE_SIZE_STR;
extern const juce::String SPACE_STEREO_STR;
extern const juce::String SPACE_DUCK_STR;
extern const juce::String SPACE_LO_STR;
extern const juce::String SPACE_HI_STR;

// --- Typeface -------------------------------------------------------------------------------
// A new font on a new typeface made from the embedded TrueType data, at the framework's default
// height, with a little extra letter spacing. Callers take it once when they are built and set
// their own height (withPointHeight keeps the spacing).
juce::Font getNexaRegular();
} // namespace Stylesheet
