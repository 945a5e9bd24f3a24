/*
 * Stateless rules over category name lists: priority ranks the fixed names, displayOrder sorts
 * with it, and follow picks the category and row to show, reading rows through nameAt so that an
 * out-of-range row gives an empty name.
 */
#include "GUI/PresetComponent/PresetBrowserRules.h"

#include "PRM/FavoritesManager.h"
#include "PRM/PresetManager.h"

#include <algorithm>
#include <vector>

namespace PresetBrowserRules
{
int priority (const juce::String& category)
{
    if (category == PresetManager::AllCat.toString())
        return 0;
    if (category == FavoritesManager::FavoriteId.toString())
        return 1;
    if (category == PresetManager::UserCat.toString())
        return 2;
    return 3;
}

juce::StringArray displayOrder (const juce::StringArray& libraryCategories)
{
    std::vector<juce::String> names (libraryCategories.begin(), libraryCategories.end());
    const auto favourites = FavoritesManager::FavoriteId.toString();

    // Added at most once; duplicates already in the library list are kept.
    if (std::find (names.begin(), names.end(), favourites) == names.end())
        names.push_back (favourites);

    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
                      {
                          const auto pa = priority (a), pb = priority (b);

                          // Fixed names sort by rank, two other names by String::compare; Pads,
                          // All, User, Bass becomes All, Favourites, User, Bass, Pads.
                          if (pa < 3 || pb < 3)
                              return pa < pb;

                          return a.compare (b) < 0;
                      });

    juce::StringArray ordered;

    for (const auto& name : names)
        ordered.add (name);

    return ordered;
}

juce::String nameAt (const juce::StringArray& categories, int row)
{
    return juce::isPositiveAndBelow (row, categories.size()) ? categories[row] : juce::String();
}

Choice follow (const juce::StringArray& categories, int selectedRow, const juce::String& presetCategory, bool isFavourite,
               int numLibraryCategories)
{
    const auto selected = nameAt (categories, selectedRow);
    // Row 0 is taken as "All" whatever its name.
    const auto all = nameAt (categories, 0);

    if (selected == FavoritesManager::FavoriteId.toString() && isFavourite)
        return { selected, -1 };

    if (selected == PresetManager::AllCat.toString())
        return { selected, -1 };

    // Exact name first, then a case-insensitive match.
    auto row = categories.indexOf (presetCategory, false);

    if (row < 0)
        row = categories.indexOf (presetCategory, true);

    // A row past numLibraryCategories counts as unlisted and falls back to row 0.
    if (row < 0 || row > numLibraryCategories)
        return { all, 0 };

    return { categories[row], row };
}
} // namespace PresetBrowserRules
