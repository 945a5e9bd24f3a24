#pragma once

#include <juce_graphics/juce_graphics.h>

// The geometry of the preset bar and the preset browser, apart from any component so that it can
// be checked on its own. Sizes are in the element's own pixels; `scale` is its window scale.
namespace PresetLayout
{
// --- The bar (designed at 273 x 25) -----------------------------------------------------------

// The previous and next arrows.
juce::Rectangle<int> previousArrowArea (int width, int height);
juce::Rectangle<int> nextArrowArea (int width, int height);

// Where a click steps: the arrow's area grown by half its width on every side, in floats, so a
// 5-pixel arrow takes clicks 2.5 pixels around it.
bool arrowTakesClick (juce::Rectangle<int> arrowArea, juce::Point<float> position);

// Where the arrow is drawn lit: its area grown by its half width truncated to whole pixels.
juce::Rectangle<int> arrowHoverArea (juce::Rectangle<int> arrowArea);

// The favourite star's button: a square of 24 units centred where the star is drawn.
juce::Rectangle<int> barStarBounds (int width, int height, float scale);

// The preset's name: the right-hand 197 units of the bar without the last 24 (the magnifier).
juce::Rectangle<int> barTextArea (int width, int height, float scale);

juce::Rectangle<float> searchIconArea (float scale);

// The preset's name as the bar shows it: a "*" straight after it while the state has changed.
juce::String barText (const juce::String& presetName, bool isChanged);

// The same, shortened with "..." to fit a width in this font, so a long name never hides the "*".
juce::String barText (const juce::String& presetName, bool isChanged, const juce::Font& font, float maxWidth);

// --- The browser (designed at 358 x 358: categories 125 wide, presets 233) -----------------------

// The two lists, side by side below a 14-unit strip.
juce::Rectangle<int> categoryListBounds (int width, int height);
juce::Rectangle<int> presetListBounds (int width, int height);

// Both lists' row height: a thirteenth of the list's height, at least one pixel.
int rowHeight (int listHeight);

// Where the category column's lighter face ends.
int categoryColumnRight (float scale);

// A category row (designed at 125 x 26): its name, and the arrow of the chosen one.
juce::Rectangle<int> categoryNameArea (int rowWidth, int rowHeight);
juce::Rectangle<float> categoryArrowArea (int rowWidth, int rowHeight);
// The rule drawn under the third row; only its top line falls inside the row.
juce::Rectangle<float> dividerArea (int rowWidth, int rowHeight);

// A preset row (designed at 233 x 26): its star, its name and the check mark of the current
// preset. The name never reaches under the star or into the check mark's column.
float presetRowScale (int rowWidth);
juce::Rectangle<int> rowStarBounds (int rowWidth, int rowHeight);
juce::Rectangle<int> rowTextArea (int rowWidth, int rowHeight, juce::Rectangle<int> starBounds);
juce::Rectangle<float> checkmarkArea (int rowWidth, int rowHeight);
} // namespace PresetLayout
