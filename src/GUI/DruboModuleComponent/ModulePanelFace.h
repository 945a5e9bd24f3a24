#pragma once

#include "DSP/Common/PelboDspEffect.h"
#include "GUI/Stylesheet.h"

#include <array>

// What tells the module panels apart, by module type: the title, the mode pictures, the help
// texts and the name of the knobs of the main intensity.
struct ModulePanelFace
{
    const char* title;
    std::array<const char*, 4> modePictures; // embedded picture names, in mode order
    const juce::String& moduleHelp;
    const Stylesheet::ModeHelpTexts& modeHelp;
    const char* mainKnobName;
    juce::String mainKnobHelp;

    // The band-amount editor's text over its bands, e.g. "Adjusts the % of Crush for this
    // frequency band".
    juce::String bandHelp() const;

    // The face of a module type; a type outside 0..4 gets the last module's.
    static const ModulePanelFace& of (PelboDspEffect::Type type);
};
