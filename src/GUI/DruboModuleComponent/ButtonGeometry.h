#pragma once

#include <juce_graphics/juce_graphics.h>

// The geometry and colours of the module buttons, apart from any component so that they can be
// checked on their own. Sizes are in component pixels; `scale` is the button's window scale.
namespace ButtonGeometry
{
// --- The lamp of a power or multiband switch -------------------------------------------------

// The lamp's ellipse: inset by a quarter of the width (truncated) on both axes, also in a
// button that is not square.
juce::Rectangle<int> lampBounds (int width, int height) noexcept;

struct LampLook
{
    juce::Colour fill;
    juce::Rectangle<float> outline; // stroked with a line as thick as the scale factor
};

// A lit lamp shows the module colour (its lighter shade under the pointer, unless pressed) with
// its outline drawn inside the lamp; an unlit one is grey at half alpha, or the module colour at
// half alpha under the pointer while not pressed, with its outline on the lamp's edge.
LampLook lampLook (bool on, bool highlighted, bool down, juce::Colour normal, juce::Colour hover, int width, int height,
                   float scale) noexcept;

// --- The "Effect"/"Gain" pill -----------------------------------------------------------------

// Off it fills the button and reads "Effect"; on it narrows to 43 units, centred, and reads
// "Gain". The text is centred in the whole button either way.
juce::Rectangle<float> pillBounds (bool on, int width, int height, float scale) noexcept;
juce::Colour pillColour (bool highlighted, bool down, juce::Colour normal, juce::Colour hover) noexcept;
juce::String pillText (bool on);

// --- The main/advanced page switch ----------------------------------------------------------

// The switch graphic: 22 x 12 units (each truncated), centred in the button.
juce::Rectangle<int> toggleBackground (int width, int height, float scale) noexcept;

// The dot: the background less a unit on every side, 10 units wide at the left when off and 11
// units wide at the right when on.
juce::Rectangle<float> toggleDot (juce::Rectangle<int> background, bool on, float scale) noexcept;

// The page label in view is drawn in full, the other at half alpha.
juce::Colour toggleLabelColour (bool isAdvancedLabel, bool on) noexcept;
} // namespace ButtonGeometry
