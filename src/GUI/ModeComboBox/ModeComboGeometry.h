#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The geometry and stepping rules of the mode selector and its list, apart from any component so
// that they can be checked on their own. `scale` is the element's window scale factor; sizes are
// in the element's own pixels unless said otherwise.
namespace ModeComboGeometry
{
// The two step arrows of a selector.
struct Arrows
{
    juce::Rectangle<int> left;
    juce::Rectangle<int> right;
};
Arrows arrowAreas (float scale);

// Where an arrow reacts to the pointer: its area grown by half its width on every side.
juce::Rectangle<int> activeArea (juce::Rectangle<int> arrowArea);

// The middle of the selector, where a click opens or closes the list.
juce::Rectangle<int> middleArea (int width, int height, float scale);

// Where the mode's name is written.
juce::Rectangle<int> textArea (int width, int height, float scale);

// The list's bounds in the selector's parent, below the selector and centred on it.
juce::Rectangle<int> listBounds (juce::Rectangle<int> selectorBounds, float scale);

// The four dots under the name: the box each picture is fitted into, and whether it is the
// large dot of the selected mode. Four dots whatever the number of modes.
struct Dot
{
    juce::Rectangle<float> box;
    bool large = false;
};
std::array<Dot, 4> dots (int width, int height, float scale, int selectedIndex);

// The index the right and the left arrow step to: wrapping at both ends, the first (right) or
// the last (left) mode when none is selected, and -1 (nothing to select) with no modes.
int nextIndex (int selectedIndex, int numItems) noexcept;
int previousIndex (int selectedIndex, int numItems) noexcept;

// The part of a list of this size that takes clicks: the card inside its shadow.
juce::Rectangle<float> listCardArea (int width, int height);

// Row i of n in a list of this size: the card's inner area, 6 units in at the top and bottom,
// cut into n equal rows from the top. Empty with no rows.
juce::Rectangle<float> rowBounds (int width, int height, float scale, int numRows, int row);

// The row under a point (left and top edges inclusive), or -1 between or outside the rows.
int rowAt (juce::Point<float> position, int width, int height, float scale, int numRows);

// Where the check mark of the selected row is fitted: 120.09 x 6.49 units, its centre at
// x = 144.575 units and on the row's centre line.
juce::Rectangle<float> checkmarkBox (juce::Rectangle<float> row, float scale);
} // namespace ModeComboGeometry
