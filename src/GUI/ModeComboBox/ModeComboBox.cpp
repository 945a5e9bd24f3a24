/*
 * Draws a mode selector that steps through its items with two arrows and opens a list of its own
 * instead of the framework's menu. The selector tracks the pointer from its own mouse events to
 * light the arrows, choose help texts and route clicks. The popup is a component placed in the
 * selector's parent and does the same for its rows. Both take their layout from ModeComboGeometry,
 * scaled by scaleFactor. Every selection change goes through selectIndex. The popup listens to the
 * selector, so any change, from here or elsewhere, repaints an open list.
 */
#include "GUI/ModeComboBox/ModeComboBox.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/ModeComboBox/ModeComboGeometry.h"
#include "GUI/StepArrows.h"
#include "GUI/Stylesheet.h"

namespace ComboGeometry = ModeComboGeometry;

// --- ModeComboPopup -------------------------------------------------------------------------

ModeComboBox::ModeComboPopup::ModeComboPopup (ModeComboBox& owner)
    : selector (owner),
      font (Stylesheet::getNexaRegular()),
      checkmark (EmbeddedPictures::image ("PresetCheckmark_png")),
      background (EmbeddedPictures::image ("Dropdown_png"))
{
    // Repaints as the pointer enters and leaves, so the hover colour clears on leaving; moves
    // inside the popup are repainted by mouseMove.
    setRepaintsOnMouseActivity (true);
}

int ModeComboBox::ModeComboPopup::rowAt (juce::Point<float> position) const
{
    // Rows are laid out from the popup's own size and the selector's current item count, so the
    // answer follows items added after construction.
    return ComboGeometry::rowAt (position, getWidth(), getHeight(), scaleFactor, selector.getNumItems());
}

void ModeComboBox::ModeComboPopup::mouseEnter (const juce::MouseEvent& e)
{
    pointer = e.position;
}

void ModeComboBox::ModeComboPopup::mouseMove (const juce::MouseEvent& e)
{
    pointer = e.position;
    // The hovered row's colour depends on the pointer, so every move redraws the list.
    repaint();
}

void ModeComboBox::ModeComboPopup::mouseExit (const juce::MouseEvent&)
{
    pointer.reset();
}

void ModeComboBox::ModeComboPopup::mouseDown (const juce::MouseEvent& e)
{
    // The pointer is kept even while the popup is disabled, so the help text still follows it.
    pointer = e.position;
    if (! isEnabled())
        return;

    const auto row = rowAt (e.position);
    if (row < 0)
        return; // between the rows: the list stays open

    // selectIndex is private to the selector, but this nested class can reach it; its asynchronous
    // notification later reaches comboBoxChanged.
    selector.selectIndex (row);
    // A pick closes the list; clicks outside the card never get here because of hitTest.
    setVisible (false);
}

bool ModeComboBox::ModeComboPopup::hitTest (int x, int y)
{
    return ComboGeometry::listCardArea (getWidth(), getHeight()).contains ((float) x, (float) y);
}

void ModeComboBox::ModeComboPopup::paint (juce::Graphics& g)
{
    // The background picture includes the shadow; the rows lie only within its card part.
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

    const auto numItems = selector.getNumItems();
    if (numItems == 0)
        return;

    const auto selected = selector.getSelectedItemIndex();
    g.setFont (font);

    for (int i = 0; i < numItems; ++i)
    {
        const auto row = ComboGeometry::rowBounds (getWidth(), getHeight(), scaleFactor, numItems, i);
        // The selected row wins over the hovered one: it stays black, with its check mark, even
        // under the pointer.
        if (i == selected)
            g.setColour (juce::Colours::black);
        else if (pointer.has_value() && row.contains (*pointer))
            g.setColour (Stylesheet::LABEL_COLOR.darker (0.6f));
        else
            g.setColour (Stylesheet::LABEL_COLOR);

        // One line, shrunk to fit the row if the name is too long.
        g.drawFittedText (selector.getItemText (i), row.toNearestInt(), juce::Justification::centred, 1);

        if (i == selected)
            g.drawImage (checkmark, ComboGeometry::checkmarkBox (row, scaleFactor), juce::RectanglePlacement::centred);
    }
}

void ModeComboBox::ModeComboPopup::resized()
{
    // The font follows the scale only when the popup is resized, e.g. 13 points at scale 1 and
    // 19.5 at scale 1.5.
    font = font.withPointHeight (13.0f * scaleFactor);
}

juce::String ModeComboBox::ModeComboPopup::getHelpText() const
{
    const auto row = pointer.has_value() ? rowAt (*pointer) : -1;
    // A row past the four help texts gets an empty string through getModeHelpText.
    return row < 0 ? juce::String() : selector.getModeHelpText (row);
}

void ModeComboBox::ModeComboPopup::comboBoxChanged (juce::ComboBox*)
{
    // Called for every selection change of the selector, so an open list moves its check mark.
    repaint();
}

// --- ModeComboBox ---------------------------------------------------------------------------

ModeComboBox::ModeComboBox (const juce::String& name)
    : juce::ComboBox (name),
      popup (*this)
{
    // Worked by the mouse only: with the keyboard focus, the arrow keys would step the mode.
    setWantsKeyboardFocus (false);
    // StepArrows::load supplies plain and lit pictures of both arrows; the lit ones are drawn
    // while isArrowLit holds.
    const auto arrows = StepArrows::load();
    leftArrow = arrows.left;
    leftArrowLit = arrows.leftLit;
    rightArrow = arrows.right;
    rightArrowLit = arrows.rightLit;
    smallDot = EmbeddedPictures::image ("ModeSmallDot_png");
    largeDot = EmbeddedPictures::image ("ModeLargeDot_png");
    font = Stylesheet::getNexaRegular();

    // An open list follows the selection, whoever changes it.
    addListener (&popup);
    setRepaintsOnMouseActivity (true);
}

ModeComboBox::~ModeComboBox()
{
    // The popup is a member, so it stops listening here, before it is destroyed along with the
    // selector.
    removeListener (&popup);
    setLookAndFeel (nullptr);
}

void ModeComboBox::setModeHelpTexts (const std::array<juce::String, 4>& texts)
{
    modeHelpTexts = texts;
}

juce::String ModeComboBox::getModeHelpText (int itemIndex) const
{
    // Indices outside 0..3 give an empty string rather than reading past the array, so rows beyond
    // the fourth show no help.
    if (itemIndex < 0 || itemIndex >= (int) modeHelpTexts.size())
        return {};
    return modeHelpTexts[(size_t) itemIndex];
}

bool ModeComboBox::pointerIsIn (juce::Rectangle<int> area) const
{
    return pointer.has_value() && area.contains (*pointer);
}

juce::String ModeComboBox::getHelpText() const
{
    // The arrows are tested on their grown active areas, so their text appears exactly where they
    // light up and take clicks, and it takes precedence over the mode's text.
    if (pointerIsIn (ComboGeometry::activeArea (leftArrowArea)) || pointerIsIn (ComboGeometry::activeArea (rightArrowArea)))
        return Stylesheet::MOD_ARROWS;

    const auto index = getSelectedItemIndex();
    if (index < 0 || index >= (int) modeHelpTexts.size())
        return HelpEmitter::getHelpText();
    return modeHelpTexts[(size_t) index];
}

bool ModeComboBox::isArrowLit (Arrow arrow) const
{
    const auto area = ComboGeometry::activeArea (arrow == Arrow::left ? leftArrowArea : rightArrowArea);
    // An arrow stays unlit while a button is held, so a pressed arrow shows its plain picture
    // until release.
    return pointerIsIn (area) && ! isMouseButtonDown() && isEnabled();
}

void ModeComboBox::mouseEnter (const juce::MouseEvent& e)
{
    // The point is kept as integers because the areas it is tested against are integer rectangles.
    pointer = e.position.toInt();
    juce::ComboBox::mouseEnter (e);
}

void ModeComboBox::mouseMove (const juce::MouseEvent& e)
{
    pointer = e.position.toInt();
    // Redraws so an arrow lights or dims as the pointer crosses its active area; the base class is
    // not called.
    repaint();
}

void ModeComboBox::mouseExit (const juce::MouseEvent& e)
{
    pointer.reset();
    juce::ComboBox::mouseExit (e);
}

// Drags and releases only place the pointer: the framework's handling of them belongs to its
// popup menu, which clicks never open.
void ModeComboBox::mouseDrag (const juce::MouseEvent& e)
{
    pointer = e.position.toInt();
}

void ModeComboBox::mouseUp (const juce::MouseEvent& e)
{
    pointer = e.position.toInt();
    // Repaints so the arrow lights again after release, since isArrowLit is false while the button
    // is held.
    repaint();
}

void ModeComboBox::mouseDown (const juce::MouseEvent& e)
{
    // The framework's own handling is left out, so its popup menu never opens from a click.
    const auto position = e.position.toInt();
    pointer = position;
    if (! isEnabled())
        return;

    // The right arrow is tested first, then the left, then the middle; a point in none of them
    // does nothing. Example: with 4 items and item 3 selected, a right click gives nextIndex 0 and
    // wraps to the first mode.
    if (ComboGeometry::activeArea (rightArrowArea).contains (position))
    {
        selectIndex (ComboGeometry::nextIndex (getSelectedItemIndex(), getNumItems()));
    }
    else if (ComboGeometry::activeArea (leftArrowArea).contains (position))
    {
        selectIndex (ComboGeometry::previousIndex (getSelectedItemIndex(), getNumItems()));
    }
    else if (ComboGeometry::middleArea (getWidth(), getHeight(), scaleFactor).contains (position))
    {
        // Toggles, so a second click on the middle closes an open list; toFront keeps the list
        // above its siblings in the shared parent.
        popup.setVisible (! popup.isVisible());
        popup.toFront (true);
    }
}

void ModeComboBox::selectIndex (int index)
{
    // With no items, nextIndex and previousIndex give -1; this guard keeps that value from
    // reaching getItemId.
    if (getNumItems() == 0)
        return; // nothing to step through

    // The notification is asynchronous, so listeners such as the popup hear of the change only
    // after this mouse event returns.
    setSelectedId (getItemId (index), juce::sendNotificationAsync);
}

void ModeComboBox::parentHierarchyChanged()
{
    juce::ComboBox::parentHierarchyChanged();
    // The popup must live in the selector's parent because its bounds are computed from the
    // selector's bounds in that parent. It is added hidden, and only once per parent.
    if (auto* parent = getParentComponent(); parent != nullptr && popup.getParentComponent() != parent)
        parent->addChildComponent (popup);
}

void ModeComboBox::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (Stylesheet::LABEL_COLOR);
    // The text area leaves 7 units free at the bottom for the dots.
    g.drawFittedText (getText(), ComboGeometry::textArea (getWidth(), getHeight(), scaleFactor), juce::Justification::centred, 1);

    g.drawImage (isArrowLit (Arrow::left) ? leftArrowLit : leftArrow, leftArrowArea.toFloat(), juce::RectanglePlacement::centred);
    g.drawImage (isArrowLit (Arrow::right) ? rightArrowLit : rightArrow, rightArrowArea.toFloat(),
                 juce::RectanglePlacement::centred);

    // Four dots are drawn whatever the item count; with nothing selected (-1), all of them are
    // small.
    for (const auto& dot : ComboGeometry::dots (getWidth(), getHeight(), scaleFactor, getSelectedItemIndex()))
        g.drawImage (dot.large ? largeDot : smallDot, dot.box, juce::RectanglePlacement::centred);
}

void ModeComboBox::resized()
{
    // The framework's layout is left out: its text label is not used.
    const auto arrows = ComboGeometry::arrowAreas (scaleFactor);
    leftArrowArea = arrows.left;
    rightArrowArea = arrows.right;
    font = font.withPointHeight (13.0f * scaleFactor);
    // getBounds is in the parent's coordinates, which the popup shares, so the list is placed
    // directly without conversion.
    popup.setBounds (ComboGeometry::listBounds (getBounds(), scaleFactor));
}

void ModeComboBox::showPopup()
{
    juce::ComboBox::showPopup();
}
