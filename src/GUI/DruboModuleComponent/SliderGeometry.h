#pragma once

#include <juce_graphics/juce_graphics.h>

// The geometry of the module slider, apart from any component so that it can be checked on its
// own: where each mode puts its knob or bar and its label, and how values become pixels.
// Sizes are in component pixels; `scale` is the slider's window scale factor.
namespace SliderGeometry
{
// The drawing modes of the module slider.
enum Mode : int
{
    mainKnob = 0,        // white knob, arc from the start
    mainCentredKnob = 1, // white knob, arc from 12 o'clock ("Tone")
    wideKnob = 2,        // white knob in a wider cell, arc from the start
    wideCentredKnob = 3, // as wideKnob, arc from 12 o'clock ("Balance")
    masterRange = 4,     // two-value bar, labels under it
    moduleRange = 5,     // two-value bar, labels either side
    hidden = 6,          // draws nothing
    mixKnob = 7,         // dark knob, arc in the mix colour
    smallKnob = 8,       // small white knob, no arcs
    smallMixKnob = 9,    // small dark knob, no arcs
    gainFader = 10,      // vertical bar with 0 dB ticks and a flat thumb
    outputKnob = 11,     // grey output knob, no label
    micFader = 12        // vertical microphone track and handle
};

bool isRangeMode (int mode) noexcept;      // 4, 5
bool isVerticalBarMode (int mode) noexcept; // 10, 12

// Where the knob or bar is drawn and where the label is written.
struct Layout
{
    juce::Rectangle<int> slider;
    juce::Rectangle<int> textBox;

    bool operator== (const Layout& other) const noexcept { return slider == other.slider && textBox == other.textBox; }
};

// The layout of a slider of the given mode and size. Every value is rounded to the nearest
// integer (halves to even) and no width or height is below 0; unknown modes get empty boxes.
Layout layoutFor (int mode, int width, int height, float scale);

// The length a drag covers for the full range on a bar: its width on the range bars, its height
// on the vertical bars, 0 for the knobs.
int barLength (int mode, const Layout& layout) noexcept;

// The knob inside the knob's slider bounds: those read as a 54 x 47 cell with a 40 x 40 knob
// at (7, 7).
juce::Rectangle<float> knobArea (juce::Rectangle<float> sliderBounds) noexcept;

// The value arc from `from` to `to`, in the framework's clockwise-from-12-o'clock radians.
struct Arc
{
    float from;
    float to;
};

// Modes 1 and 3 grow from the middle of the sweep to either side; the others from its start.
Arc valueArc (int mode, float startAngle, float endAngle, float sliderPosProportional) noexcept;

// Places a pointer picture (bottom-edge middle on `centre`, scaled by `scaleOfPicture`) and turns
// it by `angle` about that centre.
juce::AffineTransform pointerTransform (juce::Point<int> pictureSize, float scaleOfPicture, juce::Point<float> centre,
                                        float angle) noexcept;

// The filled part of a range bar between the thumb positions. Never narrower than 5 units: when
// the thumbs meet it sits left of them, and never starts left of the bar.
juce::Rectangle<float> rangeFill (juce::Rectangle<float> bar, float minThumbPos, float maxThumbPos, float scale) noexcept;

// The top of the microphone handle for a thumb position on a bar running from barTop to
// barBottom: the travel stops 7 units below the top and 9 above the bottom, and the picture is
// drawn 14 units above the mapped position.
float micHandleTop (float sliderPos, float barTop, float barBottom, float scale) noexcept;

// Where the "Lo" and "Hi" labels (or the two values) are written on a range slider.
struct RangeLabelAreas
{
    juce::Rectangle<int> low;
    juce::Rectangle<int> high;
};

// Mode 4 writes both into the text box (low left-aligned, high right-aligned); mode 5 flanks
// its bar.
RangeLabelAreas rangeLabelAreas (int mode, const Layout& layout, int width, int height) noexcept;

// Which thumb a pointer at x is nearer to; a tie goes to the low thumb.
bool lowThumbIsNearer (float x, float minThumbPos, float maxThumbPos) noexcept;

// Whether a command-click returns the slider to its default value. The framework refuses a
// single value on two-value sliders, so there a command-click is a plain click.
bool commandClickResets (bool commandDown, bool isTwoValueStyle, bool enabled) noexcept;
} // namespace SliderGeometry
