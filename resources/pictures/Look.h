#pragma once

#include "GUI/Stylesheet.h"

// The generator's colours. Ink comes from the Stylesheet palette; the faces that no control
// paints itself (the editor's ground, the panels, the wells) are light greys chosen between the
// palette's own, so the controls drawn in palette colours sit on them as intended.
namespace pictures::look
{
inline const juce::Colour editorTop (0xffececec);
inline const juce::Colour editorBottom (0xffe2e2e2);
inline const juce::Colour slotTray (0xffdcdcdc);
inline const juce::Colour panelFace (0xfff6f6f6);
inline const juce::Colour wellFace (0xffededed);
inline const juce::Colour cardFace (0xfffdfdfd);
inline const juce::Colour track (0xffd6d6d6);
inline const juce::Colour divider (0xffe3e3e3);
inline const juce::Colour hairline = juce::Colours::black.withAlpha ((juce::uint8) 0x16);
inline const juce::Colour faintInk (0xffb4b4b4);

// Shadows: resting objects cast a soft, short one; floating ones a wider, lighter one.
inline const juce::Colour restingShadow = juce::Colours::black.withAlpha (0.24f);
inline const juce::Colour floatingShadow = juce::Colours::black.withAlpha (0.17f);
inline const juce::Colour recessShade = juce::Colours::black.withAlpha (0.13f);

// The module accents in type order, as the panels pick them.
inline Stylesheet::AccentPair accent (int moduleType) { return Stylesheet::getModuleAccent (moduleType); }
} // namespace pictures::look
