#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The geometry of the editor content apart from any component, so that it can be checked on its
// own. Everything is designed on the 982 x 520 screen; `width` and `height` are the content's
// size now. The content's own layout follows its size only: the scale reaches the children.
namespace ContentLayout
{
constexpr int numSlots = 5;

// A rectangle of the design as the same fractions of the content's size, each of x, y, width
// and height scaled and rounded to the nearest whole pixel (halves to the even one) on its own.
juce::Rectangle<int> place (juce::Rectangle<float> design, int width, int height) noexcept;
// The same without rounding.
juce::Rectangle<float> placeExactly (juce::Rectangle<float> design, int width, int height) noexcept;

// The five module slots from left to right: 160 x 426 with gaps of 4 from (16, 57), cut off the
// slot row one after another and each rounded on its own.
std::array<juce::Rectangle<int>, numSlots> slots (int width, int height) noexcept;

// The children the content places, in design pixels.
namespace design
{
inline const juce::Rectangle<float> presetBar { 559.0f, 16.0f, 273.0f, 25.0f };
inline const juce::Rectangle<float> presetBrowser { 483.0f, 46.0f, 358.0f, 358.0f };
inline const juce::Rectangle<float> helpLine { 14.0f, 490.0f, 900.0f, 24.0f };
inline const juce::Rectangle<float> saveButton { 522.0f, 13.0f, 34.0f, 34.0f };
// Each gain fader with its meter behind it.
inline const juce::Rectangle<float> inputFader { 848.0f, 68.0f, 59.0f, 244.5f };
inline const juce::Rectangle<float> outputFader { 908.0f, 68.0f, 59.0f, 244.5f };
inline const juce::Rectangle<float> linkButton { 894.0f, 276.5f, 24.0f, 24.0f };
inline const juce::Rectangle<float> cutSlider { 861.0f, 332.0f, 90.0f, 26.0f };
inline const juce::Rectangle<float> mixSlider { 874.0f, 368.0f, 64.0f, 73.0f };
inline const juce::Rectangle<float> smoothButton { 843.0f, 451.0f, 34.0f, 34.0f };
inline const juce::Rectangle<float> safetyButton { 871.0f, 451.0f, 34.0f, 34.0f };
inline const juce::Rectangle<float> bypassButton { 899.0f, 451.0f, 72.0f, 34.0f };
inline const juce::Rectangle<float> brandLogo { 860.0f, 21.0f, 100.0f, 15.0f };
inline const juce::Rectangle<float> productLogo { 0.0f, 0.0f, 273.0f, 60.0f };
} // namespace design

// The drop shadow of a panel with these bounds: an eighth of its width wider on either side,
// 5/426 of its height above it and 35/426 below, never of negative size.
juce::Rectangle<int> shadowBounds (juce::Rectangle<int> panel) noexcept;
} // namespace ContentLayout
