#pragma once

#include "DSP/Common/PelboDspEffect.h"
#include "GUI/Stylesheet.h"

#include <array>

// What tells the modules' panels apart, by module type: the title, the mode pictures, the help
// texts and the name of the main knob.
struct ModuleFace
{
    const char* title;
    std::array<const char*, 4> modePictures;
    const juce::String* moduleHelp;
    const Stylesheet::ModeHelpTexts* modeHelp;
    const char* mainKnobName;
    juce::String mainKnobHelp;

    // The face of a module type; a type outside 0..4 is a caller's fault and gets the nearest.
    static const ModuleFace& of (PelboDspEffect::Type type);

    // What the band-amount editor says over a band: how much of the main knob the band gets.
    juce::String bandHelpText() const;
};
