#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The geometry of a module panel apart from any component, so that it can be checked on its own.
// A panel is designed at 160 x 426; `width` and `height` are its size now, `scale` its window
// scale.
namespace PanelGeometry
{
constexpr float designWidth = 160.0f;
constexpr float designHeight = 426.0f;
constexpr int numRackPositions = 5;

// Where the module panels put the controls they all have, in design units.
const juce::Rectangle<float> modeSelectorArea { 0.0f, 32.0f, 160.0f, 42.0f };
const juce::Rectangle<float> outputKnobArea { 124.0f, 9.0f, 15.0f, 15.0f };
// The main page's three large knobs, top to bottom: the main intensity, Tone and Mix.
const std::array<juce::Rectangle<float>, 3> largeKnobAreas { { { 48.0f, 129.0f, 64.0f, 73.0f },
                                                               { 48.0f, 214.0f, 64.0f, 73.0f },
                                                               { 48.0f, 312.0f, 64.0f, 73.0f } } };
// The advanced page's spectrum and the multiband editors over it.
const juce::Rectangle<float> spectrumArea { 0.0f, 72.0f, 160.0f, 92.0f };
// The advanced page's two wide knobs one over the other (Format, Dirt, Width). x 34.5 is a half
// pixel of the design: 34 at scale 1, 69 at scale 2.
const std::array<juce::Rectangle<float>, 2> wideKnobColumn { { { 34.5f, 200.0f, 91.0f, 59.0f },
                                                               { 34.5f, 267.0f, 91.0f, 59.0f } } };
// The advanced page's small twins of the large knobs, left to right. The middle x 60.5 gives 60
// at scale 1 and 121 at scale 2.
const std::array<juce::Rectangle<float>, 3> smallKnobRow { { { 11.0f, 346.0f, 39.0f, 41.0f },
                                                             { 60.5f, 346.0f, 39.0f, 41.0f },
                                                             { 110.0f, 346.0f, 39.0f, 41.0f } } };

// A rectangle given in design units, as fractions of the panel's size: each of x, y, width and
// height scaled and rounded on its own, as the framework's relative bounds round them.
juce::Rectangle<int> relative (int width, int height, juce::Rectangle<float> design) noexcept;

// Where the panel base puts its own parts.
struct Layout
{
    juce::Rectangle<float> title;     // the headline; hot area of the module's help text
    juce::Rectangle<float> modeImage; // the selected mode's picture; hot area of its help text
    juce::Rectangle<int> advancedToggle;
    juce::Rectangle<int> reset;
    juce::Rectangle<int> meter;
    juce::Rectangle<int> power;
    juce::Rectangle<int> multi;
    juce::Rectangle<int> multibandMode;
    // Shadows drawn by the panel under the lit power lamp and under the output knob.
    juce::Rectangle<float> powerShadow;
    juce::Rectangle<float> outKnobShadow;
};

Layout layout (int width, int height, float scale) noexcept;

// The rack position whose shading the panel's background shows: where the module's type stands
// in the order the user sees, 0..4. A type the order does not hold shows the first position.
int backgroundFrame (const juce::Array<juce::var>& order, int moduleType);

// Frame `frame` of a strip of five frames stacked top to bottom, in the strip's pixels.
juce::Rectangle<int> frameSource (int stripWidth, int stripHeight, int frame) noexcept;

enum class HelpArea
{
    none,
    title,
    modeImage
};

// Which hot area of the panel a point (in the panel's coordinates) lies in: the title first, then
// the mode picture. Left and top edges count as inside, right and bottom edges do not.
HelpArea helpAreaAt (const Layout& layout, juce::Point<int> point) noexcept;

// The help text of the mode at an item index; empty for an index without a mode.
juce::String modeHelpText (const std::array<juce::String, 4>& texts, int itemIndex);
} // namespace PanelGeometry
