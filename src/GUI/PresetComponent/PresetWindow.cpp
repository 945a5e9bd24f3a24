/*
 * Builds the preset browser from two list models and the window that owns them. CategoryModel
 * keeps the ordered category names. Choosing a row makes PresetModel take that category's presets,
 * or the favourites, and the preset list box is then updated and the current preset's row marked.
 * PresetModel makes one PresetListComp per row, and a click on that row asks the library to load
 * its preset. PresetWindow follows the library and the favourites: a new current preset moves both
 * selections at once, while list and star changes are re-read later in handleAsyncUpdate.
 */
#include "GUI/PresetComponent/PresetWindow.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/PresetComponent/PresetBrowserRules.h"
#include "GUI/PresetComponent/PresetLayout.h"
#include "GUI/Stylesheet.h"

namespace L = PresetLayout;
namespace R = PresetBrowserRules;

namespace
{
const juce::Colour presetColumnFace (0xffe4e4e4);
const juce::Colour categoryColumnFace (0xfff0f0f0);
const juce::Colour selectedRowText (0xff2c2c2c);
const juce::Colour scrollThumb (0xffc4c4c4);
// Index of the category row that carries the divider picture: row 2 is the third row, the one
// PresetLayout draws the rule under.
constexpr int dividerRow = 2;

juce::Identifier identifierOf (const juce::String& name)
{
    // An empty name becomes the null identifier instead of going to the juce::Identifier
    // constructor, which asserts on empty strings.
    return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
}
} // namespace

//==============================================================================
PresetWindow::PresetModel::PresetListComp::PresetListComp (const PresetManager::Preset& presetToShow, PresetManager& presets,
                                                           FavoritesManager& favourites)
    : font (Stylesheet::getNexaRegular()),
      preset (presetToShow),
      presetManager (presets),
      favButton (presetToShow, favourites),
      checkmarkImage (EmbeddedPictures::image ("PresetCheckmark_png"))
{
    addAndMakeVisible (favButton);
}

void PresetWindow::PresetModel::PresetListComp::showPreset (const PresetManager::Preset& presetToShow)
{
    preset = presetToShow;
    favButton.showPreset (presetToShow);
}

void PresetWindow::PresetModel::PresetListComp::mouseDown (const juce::MouseEvent&)
{
    // The browser stays open; the row is selected once the library announces the new preset.
    // A copy: the announcement may hand this row another preset, or take it away.
    const auto toLoad = preset;
    presetManager.loadPreset (toLoad);
}

void PresetWindow::PresetModel::PresetListComp::resized()
{
    // The star's bounds, its drawing scale and the name's 13-point font all follow the row's width
    // through the same factor s.
    const auto s = L::presetRowScale (getWidth());
    favButton.setBounds (L::rowStarBounds (getWidth(), getHeight()));
    favButton.setScaleFactor (s);
    font = font.withPointHeight (13.0f * s);
}

void PresetWindow::PresetModel::PresetListComp::paint (juce::Graphics& g)
{
    g.setFont (font);
    // A selected row draws its name darker and adds the check mark. rowTextArea is given the
    // star's placed bounds, so it relies on resized having run first.
    g.setColour (isSelected ? selectedRowText : Stylesheet::LABEL_COLOR);
    g.drawFittedText (preset.getPresetName().toString(), L::rowTextArea (getWidth(), getHeight(), favButton.getBounds()),
                      juce::Justification::centredLeft, 1);

    if (isSelected)
        g.drawImage (checkmarkImage, L::checkmarkArea (getWidth(), getHeight()), juce::RectanglePlacement::centred);
}

//==============================================================================
PresetWindow::PresetModel::PresetModel (PresetManager& library, FavoritesManager& favourites)
    : category (library.getCurrentPreset().getPresetCategory()),
      favoritesManager (favourites),
      presetManager (library),
      presets (library.getPresetsInCategory (category))
{
    presetManager.addListener (this);
}

PresetWindow::PresetModel::~PresetModel()
{
    presetManager.removeListener (this);
}

int PresetWindow::PresetModel::getNumRows()
{
    return presets.size();
}

void PresetWindow::PresetModel::setCategory (const juce::String& categoryToShow)
{
    category = identifierOf (categoryToShow);

    // Only FavoriteId takes the list from FavoritesManager. Every other name, the null one
    // included, is asked of the library.
    if (category == FavoritesManager::FavoriteId)
        presets = favoritesManager.getFavorites();
    else
        presets = presetManager.getPresetsInCategory (category);
}

int PresetWindow::PresetModel::indexOf (const PresetManager::Preset& preset) const
{
    // Array::indexOf uses the preset's equality, so a copy kept across a refresh still finds its
    // row.
    return presets.indexOf (preset);
}

juce::Component* PresetWindow::PresetModel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* rowComponent = dynamic_cast<PresetListComp*> (existing);
    jassert (existing == nullptr || rowComponent != nullptr);

    // The list box may ask for rows that only fill its height. These get no component, and per the
    // ListBoxModel contract the old one is deleted here because it is not returned.
    if (! juce::isPositiveAndBelow (row, presets.size()))
    {
        delete existing;
        return nullptr;
    }

    if (rowComponent != nullptr)
        rowComponent->showPreset (presets.getReference (row));
    else
        rowComponent = new PresetListComp (presets.getReference (row), presetManager, favoritesManager);

    rowComponent->isSelected = isRowSelected;
    rowComponent->repaint();
    return rowComponent;
}

//==============================================================================
PresetWindow::CategoryModel::CategoryModel (juce::ListBox& presetList, PresetModel& model, PresetManager& presets)
    : dividerImage (EmbeddedPictures::image ("DividerLine_png")),
      presetListBox (presetList),
      presetModel (model),
      presetManager (presets)
{
    presetManager.addListener (this);
    font = Stylesheet::getNexaRegular();
    presetListChanged();
}

PresetWindow::CategoryModel::~CategoryModel()
{
    presetManager.removeListener (this);
}

juce::StringArray PresetWindow::CategoryModel::getCategories() const
{
    return R::displayOrder (presetManager.getCategories());
}

// The count is the library's count plus one, not the size of `categories`, so rows past the names
// can exist; every row's name comes through R::nameAt.
int PresetWindow::CategoryModel::getNumRows()
{
    return presetManager.getNumCategories() + 1;
}

void PresetWindow::CategoryModel::presetListChanged()
{
    categories = getCategories();
}

void PresetWindow::CategoryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isRowSelected)
{
    g.setFont (font);
    g.setColour (Stylesheet::LABEL_COLOR);
    g.drawFittedText (R::nameAt (categories, row), L::categoryNameArea (width, height), juce::Justification::centredLeft, 1);

    if (isRowSelected)
        g.drawImage (EmbeddedPictures::image ("CatMenuArrow_png"), L::categoryArrowArea (width, height), juce::RectanglePlacement::centred);

    if (row == dividerRow)
        g.drawImage (dividerImage, L::dividerArea (width, height), juce::RectanglePlacement::stretchToFit);
}

void PresetWindow::CategoryModel::selectedRowsChanged (int row)
{
    // -1: the selection went with rows that are gone; the window puts one back.
    if (onlyMarkSelection || row < 0)
        return;

    // A row past the names (left by a library folder named "Favourites") shows no presets.
    const auto current = presetManager.getCurrentPreset();
    const auto chosen = R::nameAt (categories, row);

    // The preset list is swapped and the box updated first, so indexOf and selectRow below act on
    // the rows now shown.
    presetModel.setCategory (chosen);
    presetListBox.updateContent();

    // Only "All" and the current preset's own category are searched, and any other choice leaves
    // no preset row selected. E.g. with the current preset in "Keys", choosing "Keys" marks its
    // row and choosing "Bass" clears the mark.
    const bool mayHoldCurrent = chosen == PresetManager::AllCat.toString() || chosen == current.getPresetCategory().toString();
    const auto index = mayHoldCurrent ? presetModel.indexOf (current) : -1;

    if (index >= 0)
        presetListBox.selectRow (index);
    else
        presetListBox.deselectAllRows();
}

//==============================================================================
PresetWindow::PresetWindow (PresetManager& presets, FavoritesManager& favourites)
    : presetManager (presets),
      favoritesManager (favourites),
      font (Stylesheet::getNexaRegular()),
      presetModel (presets, favourites),
      presetListBox ("Plugin Box", &presetModel),
      categoryModel (presetListBox, presetModel, presets),
      categoryListBox ("Category Box", &categoryModel)
{
    // Members are built in declaration order: presetModel, its list box, then categoryModel, which
    // keeps references to both, then the category box. Reordering the header's fields would hand
    // categoryModel unbuilt objects.
    for (auto* list : { &categoryListBox, &presetListBox })
    {
        addAndMakeVisible (*list);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentWhite);
        list->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumb);
    }

    // presetListChanged fills both boxes and queues handleAsyncUpdate. presetChanged then picks
    // the current preset's category and row.
    presetManager.addListener (this);
    presetListChanged();
    presetChanged (presetManager.getCurrentPreset());
    favoritesManager.addListener (this);
}

PresetWindow::~PresetWindow()
{
    favoritesManager.removeListener (this);
    presetManager.removeListener (this);
}

juce::String PresetWindow::getSelectedCategory() const
{
    return R::nameAt (categoryModel.categories, categoryListBox.getSelectedRow());
}

void PresetWindow::presetListChanged()
{
    categoryListBox.updateContent();
    categoryListBox.repaint();
    presetListBox.updateContent();
    presetListBox.repaint();
    triggerAsyncUpdate();
}

void PresetWindow::favoriteChanged (const juce::Identifier&, bool)
{
    if (presetModel.category == FavoritesManager::FavoriteId)
        triggerAsyncUpdate();
}

void PresetWindow::presetChanged (const PresetManager::Preset& current)
{
    const auto categories = categoryModel.getCategories();
    // R::follow chooses which category to show and which row to select, if any. It decides from
    // the displayed names, the present selection, the preset's category, whether the preset is a
    // favourite and the library's count.
    const auto choice = R::follow (categories, categoryListBox.getSelectedRow(), current.getPresetCategory().toString(),
                                   favoritesManager.isFavorite (current), presetManager.getNumCategories());

    if (choice.rowToSelect >= 0)
        categoryListBox.selectRow (choice.rowToSelect);

    categoryListBox.updateContent();
    presetModel.setCategory (choice.category);
    presetListBox.updateContent();

    // The row is looked up in the list actually shown.
    const auto row = presetModel.indexOf (current);

    if (row >= 0)
    {
        selectPresetRow (row);
        return;
    }

    // The current preset is in no list shown, so the category box returns to its first row and no
    // preset row stays marked.
    categoryListBox.selectRow (0);
    presetListBox.deselectAllRows();
    categoryListBox.repaint();
}

void PresetWindow::selectPresetRow (int row)
{
    if (row >= 0)
        presetListBox.selectRow (row);
    else
        presetListBox.deselectAllRows();
}

void PresetWindow::handleAsyncUpdate()
{
    // This works from the category the preset list actually shows, not from the selected category
    // row, because the two can differ after names were added or removed.
    const auto shown = presetModel.category.toString();
    const auto shownRow = categoryModel.categories.indexOf (shown);

    if (shownRow < 0)
    {
        // The category shown is gone: back to "All", with the current preset's row.
        categoryListBox.selectRow (0);
        return;
    }

    if (shownRow != categoryListBox.getSelectedRow())
    {
        // Categories came or went above it: the row moves with the category.
        const juce::ScopedValueSetter<bool> markOnly (categoryModel.onlyMarkSelection, true);
        // onlyMarkSelection makes selectedRowsChanged return at once, so moving the highlight
        // neither swaps nor deselects the preset list. The setter restores the flag at the end of
        // this block.
        categoryListBox.selectRow (shownRow);
    }

    // The selected preset is kept by value before setCategory replaces the array, then found again
    // by equality. E.g. rows [A, B, C] with B at row 1: a new A2 listed before B gives [A, A2, B,
    // C], and B is reselected at row 2. If B is gone, indexOf gives -1 and the selection is
    // cleared.
    const auto selectedRow = presetListBox.getSelectedRow();
    std::optional<PresetManager::Preset> selected;

    if (juce::isPositiveAndBelow (selectedRow, presetModel.presets.size()))
        selected = presetModel.presets.getReference (selectedRow);

    presetModel.setCategory (shown);
    presetListBox.updateContent();

    if (selected.has_value())
    {
        selectPresetRow (presetModel.indexOf (*selected));
    }
    else
    {
        // A preset saved just now is announced before its file is listed: mark it once it is.
        const auto& current = presetManager.getCurrentPreset();

        if (shown == PresetManager::AllCat.toString() || shown == current.getPresetCategory().toString())
            selectPresetRow (presetModel.indexOf (current));
    }

    presetListBox.repaint();
    categoryListBox.repaint();
}

void PresetWindow::resized()
{
    const auto s = scaleFactor;
    categoryListBox.setBounds (L::categoryListBounds (getWidth(), getHeight()));
    // The category box must be placed first, because the shared row height is read from its
    // height. E.g. at the designed height the lists are 344 tall and rows come out near 26, the
    // designed row height.
    const auto rowHeight = L::rowHeight (categoryListBox.getHeight());
    categoryListBox.setRowHeight (rowHeight);
    categoryModel.font = font.withPointHeight (13.0f * s);
    presetListBox.setBounds (L::presetListBounds (getWidth(), getHeight()));
    presetListBox.setRowHeight (rowHeight);
}

void PresetWindow::paint (juce::Graphics& g)
{
    const auto s = scaleFactor;
    const auto bounds = getLocalBounds().toFloat();
    const auto corner = 5.0f * s;

    g.setColour (presetColumnFace);
    g.fillRoundedRectangle (bounds, corner);

    const juce::Graphics::ScopedSaveState keep (g);
    // Everything right of the category column is clipped away and the same rounded rectangle is
    // filled again in the lighter face. The left column thus keeps the outer corners on its side
    // and meets the preset column in a straight edge. The saved state restores the clip when paint
    // returns.
    g.excludeClipRegion (getLocalBounds().withLeft (L::categoryColumnRight (s)));
    g.setColour (categoryColumnFace);
    g.fillRoundedRectangle (bounds, corner);
}
