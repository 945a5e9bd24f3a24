#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Alerts the editor shows. An alert placed inside the editor's content takes its width from the
// editor (a desktop alert takes it from the screen and outgrew the window), and what it quotes
// is kept short enough to wrap inside it.
namespace EditorAlert
{
// Shows the alert inside parent, or on the desktop when parent is null; without an icon, which
// would take from the text a width it needs at small scales. onClose receives the number of the
// button pressed, counted from 1, or 0 when the alert was dismissed otherwise.
void show (juce::Component* parent, const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
           std::function<void (int button)> onClose);

// Removes the alerts still open inside parent, before it goes: nobody else would delete them.
void closeAllInside (juce::Component& parent);

// The text in double quotes, each word of it longer than an alert line can hold shortened in
// its middle ("…"), so that the text can wrap.
juce::String quoted (const juce::String& text);
} // namespace EditorAlert
