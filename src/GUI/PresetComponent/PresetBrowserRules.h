#pragma once

#include <juce_core/juce_core.h>

// How the preset browser orders its categories and which category it shows when the current
// preset changes, apart from any component so that the rules can be checked on their own.
namespace PresetBrowserRules
{
// Where a name stands among the categories: "All" 0, "Favourites" 1, "User" 2, any other 3.
// Exact, case-sensitive names.
int priority (const juce::String& category);

// The browser's category list from the library's ("All" first, then the library's categories):
// "Favourites" added unless already there, then "All", "Favourites", "User", then the other
// categories in ascending character order (upper case before lower case).
juce::StringArray displayOrder (const juce::StringArray& libraryCategories);

// The category a list row stands for, or nothing for a row beyond the list.
juce::String nameAt (const juce::StringArray& categories, int row);

struct Choice
{
    juce::String category; // the category whose presets are shown
    int rowToSelect = -1;  // the category row to select, or -1 to keep the selection
};

// What the browser shows when the current preset changes. It stays on "All" while "All" is
// selected, and on "Favourites" while that is selected and the new preset is a favourite.
// Otherwise it moves to the preset's own category: the row of that exact name, or when no row
// has it, the first whose name differs only in letter case (category folders that differ only in
// case are two categories here). A preset whose category is not listed shows under "All".
Choice follow (const juce::StringArray& categories, int selectedRow, const juce::String& presetCategory, bool isFavourite,
               int numLibraryCategories);
} // namespace PresetBrowserRules
