/*
 * Holds one constant face per module type, in type order, and builds the band editor's help
 * sentence from a face's main knob name. The table is a function-local static, so it is built on
 * the first call and shared afterwards; its reference members stay bound to Stylesheet's texts.
 */
#include "GUI/DruboModuleComponent/ModulePanelFace.h"

juce::String ModulePanelFace::bandHelp() const
{
    // For the DIRT face this gives "Adjusts the % of Drive for this frequency band".
    return "Adjusts the % of " + juce::String (mainKnobName) + " for this frequency band";
}

const ModulePanelFace& ModulePanelFace::of (PelboDspEffect::Type type)
{
    // Row order must match the type numbers 0 to 4, because of() indexes this array with the type.
    static const ModulePanelFace faces[] {
        { "FORMAT", { "Degrade_png", "Resample_png", "Flatten_png", "Washed_png" }, Stylesheet::FORMAT_TXT_STR,
          Stylesheet::FORMAT_MODE_STRS, "Crush", Stylesheet::FORMAT_CRUSH_STR },
        { "DIRT", { "Tube_png", "Tape_png", "Rectify_png", "Fuzz_png" }, Stylesheet::DIRT_TXT_STR, Stylesheet::DIRT_MODE_STRS,
          "Drive", Stylesheet::DIRT_DRIVE_STR },
        { "RE-AMP", { "Device_png", "Cabinet_png", "Hifi_png", "Vintage_png" }, Stylesheet::REAMP_TXT_STR,
          Stylesheet::REAMP_MODE_STRS, "Age", Stylesheet::REAMP_AGE_STR },
        { "WIDTH", { "Haas_png", "Mid_Side_png", "Detune_png", "Mono_png" }, Stylesheet::WIDTH_TXT_STR,
          Stylesheet::WIDTH_MODE_STRS, "Stereo", "Increases the width of the stereo image." },
        { "SPACE", { "Hall_png", "Plate_png", "Spring_png", "Slap_png" }, Stylesheet::SPACE_TXT_STR,
          Stylesheet::SPACE_MODE_STRS, "Time", Stylesheet::SPACE_TIME_STR },
    };
    // The index is clamped to 0..4, so type -1 gets the FORMAT face and type 7 gets the SPACE
    // face.
    return faces[juce::jlimit (0, (int) std::size (faces) - 1, (int) type)];
}
