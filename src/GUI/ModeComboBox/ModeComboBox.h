#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// The mode selector at the top of a module panel: the current mode's name, a lit arrow on
// either side that steps through the modes (wrapping at both ends), four dots with the current
// one large, and a list of all modes of its own that a click on the middle opens and closes.
// It knows nothing of parameters: its owner fills the items (identifiers 1 to n), binds it with
// the framework's combo-box attachment and hands it the modes' help texts. Every change it makes
// goes through setSelectedId with an asynchronous notification.
class ModeComboBox : public juce::ComboBox,
                     public Scalable,
                     public HelpEmitter
{
public:
    // The list of modes: a sibling of the selector inside the selector's parent, so that it may
    // reach beyond the selector. Hidden until the middle of the selector is clicked.
    class ModeComboPopup : public juce::Component,
                           public Scalable,
                           public juce::ComboBox::Listener,
                           public HelpEmitter
    {
    public:
        explicit ModeComboPopup (ModeComboBox& owner);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        // Only the card takes the pointer; clicks on its shadow reach what lies beneath.
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        // The help text of the mode under the pointer, or nothing between and beside the rows.
        juce::String getHelpText() const override;
        void comboBoxChanged (juce::ComboBox*) override;

        // The row under a point in the list's own coordinates, or -1.
        int rowAt (juce::Point<float> position) const;

    private:
        ModeComboBox& selector;
        // Where the pointer is over the list, as its events tell; none while it is elsewhere.
        std::optional<juce::Point<float>> pointer;
        juce::Font font;
        juce::Image checkmark;
        juce::Image background;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeComboPopup)
    };

    explicit ModeComboBox (const juce::String& name);
    ~ModeComboBox() override;

    // Text i explains the mode of item index i.
    void setModeHelpTexts (const std::array<juce::String, 4>& texts);

    // The arrows' text over an arrow, else the selected mode's; the stored text while no mode (or
    // one without a text) is selected.
    juce::String getHelpText() const override;

    // The help text of a mode by item index; empty for an index without one.
    juce::String getModeHelpText (int itemIndex) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // Keyboard and accessibility requests still get the framework's menu; clicks never do.
    void showPopup() override;

    enum class Arrow
    {
        left,
        right
    };
    // Whether the arrow is drawn lit now: the pointer within its reach, no button held on the
    // selector, and the selector and its parents enabled.
    bool isArrowLit (Arrow) const;

    ModeComboPopup& getPopup() noexcept { return popup; }

private:
    // Selects the item at an index (nothing, if there is no item there), notifying asynchronously.
    void selectIndex (int index);

    // Whether the pointer, as the selector's mouse events last placed it, lies in an area.
    bool pointerIsIn (juce::Rectangle<int> area) const;

    std::array<juce::String, 4> modeHelpTexts;
    ModeComboPopup popup;
    // Where the pointer is over the selector, as its events tell; none while it is elsewhere.
    std::optional<juce::Point<int>> pointer;
    juce::Rectangle<int> leftArrowArea, rightArrowArea;
    juce::Image leftArrow, leftArrowLit, rightArrow, rightArrowLit;
    juce::Image smallDot, largeDot;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeComboBox)
};
