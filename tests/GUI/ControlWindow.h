#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace guitest
{
// A window on the (virtual) desktop to put controls in, and the main mouse moved through it as
// the platform would move it. Positions are in the window's coordinates; key modifiers are held
// for the event and released after it. Each event is 10 ms after the previous one; a click starts
// a second later, so that two clicks never count as a double click by accident.
class ControlWindow
{
public:
    explicit ControlWindow (juce::Rectangle<int> screenArea = { 10, 10, 400, 500 });
    ~ControlWindow();

    ControlWindow (const ControlWindow&) = delete;
    ControlWindow& operator= (const ControlWindow&) = delete;

    bool isOpen() const noexcept { return peer != nullptr; }
    juce::Component& content() noexcept { return window; }

    void add (juce::Component& control, juce::Rectangle<int> bounds);

    void move (juce::Point<float> position, juce::ModifierKeys keys = {});
    void press (juce::Point<float> position, juce::ModifierKeys keys = {});
    void drag (juce::Point<float> position, juce::ModifierKeys keys = {});
    void release (juce::Point<float> position, juce::ModifierKeys keys = {});

    void click (juce::Point<float> position, juce::ModifierKeys keys = {});
    void doubleClick (juce::Point<float> position);

    // A key pressed and let go, as the platform hands it to the window: to the component with the
    // keyboard focus, and on to its parents.
    void key (const juce::KeyPress& keyPress);

    // The centre of a control placed in this window, in the window's coordinates.
    juce::Point<float> centreOf (const juce::Component& control) const;

    // Moves the mouse off every control, to a corner of the window.
    void moveAway();

    // Runs the message loop for this long.
    static void wait (int milliseconds);

    // Runs the message loop until the condition holds, for at most thirty seconds; whether it holds.
    static bool waitUntil (const std::function<bool()>& condition);

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods);

    juce::Component window;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 0;
};
} // namespace guitest
