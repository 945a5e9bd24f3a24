/*
 * Hosts controls in a window on the desktop and drives them with mouse and key events fed straight
 * to the window's peer, stamped by its own clock. When no peer exists, every event is dropped and
 * isOpen reports false. Each mouse event sets the global modifier state for its duration, then
 * leaves only the mouse-button flags. This keeps a button down between press and release. The
 * destructor clears the modifiers so nothing carries over to the next window.
 */
#include "GUI/ControlWindow.h"

#include "support/DesktopWindows.h"
#include "support/FileTestHelpers.h"

namespace guitest
{
ControlWindow::ControlWindow (juce::Rectangle<int> screenArea)
    : time (juce::Time::currentTimeMillis())
{
    testsupport::tolerateXErrorsAsTheAppDoes();
    window.setBounds (screenArea);
    window.addToDesktop (0);
    window.setVisible (true);
    // The peer may be null. send and key then return at once, and the destructor skips
    // removeFromDesktop.
    peer = window.getPeer();
}

ControlWindow::~ControlWindow()
{
    // currentModifiers is global, so a button still recorded as down would leak into later tests.
    juce::ModifierKeys::currentModifiers = {};
    if (peer != nullptr)
        window.removeFromDesktop();
}

void ControlWindow::add (juce::Component& control, juce::Rectangle<int> bounds)
{
    window.addAndMakeVisible (control);
    control.setBounds (bounds);
}

void ControlWindow::send (juce::Point<float> position, juce::ModifierKeys mods)
{
    if (peer == nullptr)
        return;

    // Each event is stamped 10 ms after the previous one.
    time += 10;
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    // After the event only the mouse-button flags remain, so a drag or release that follows still
    // sees the left button held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
}

void ControlWindow::move (juce::Point<float> position, juce::ModifierKeys keys)
{
    send (position, keys.withoutMouseButtons());
}

void ControlWindow::press (juce::Point<float> position, juce::ModifierKeys keys)
{
    // press and drag send the same flags. Whether the peer takes it as a press or a drag depends
    // on the buttons held by the previous event.
    send (position, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void ControlWindow::drag (juce::Point<float> position, juce::ModifierKeys keys)
{
    send (position, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void ControlWindow::release (juce::Point<float> position, juce::ModifierKeys keys)
{
    send (position, keys.withoutMouseButtons());
}

void ControlWindow::click (juce::Point<float> position, juce::ModifierKeys keys)
{
    time += 1000;
    press (position, keys);
    release (position, keys);
}

void ControlWindow::doubleClick (juce::Point<float> position)
{
    time += 1000;
    // After the 1000 ms gap, the four events are 10 ms apart, so the second press lands 20 ms
    // after the first.
    press (position);
    release (position);
    press (position);
    release (position);
}

void ControlWindow::key (const juce::KeyPress& keyPress)
{
    if (peer == nullptr)
        return;

    peer->handleKeyPress (keyPress);
    // The key press is followed by a key-up notification, making one complete press and release.
    peer->handleKeyUpOrDown (false);
}

juce::Point<float> ControlWindow::centreOf (const juce::Component& control) const
{
    // The control's own bounds are mapped into window coordinates, so this also works for controls
    // nested inside other components.
    return window.getLocalArea (&control, control.getLocalBounds()).toFloat().getCentre();
}

void ControlWindow::moveAway()
{
    move ({ 1.0f, 1.0f });
}

void ControlWindow::wait (int milliseconds)
{
    // Dispatches messages for the given time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool ControlWindow::waitUntil (const std::function<bool()>& condition)
{
    // A generous bound: only a condition that never comes waits it out.
    return testsupport::runMessageLoopUntil (condition);
}
} // namespace guitest
