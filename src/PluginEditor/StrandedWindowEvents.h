#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework handles its X events when their connection has news to read. Events the X library
// has already read for it wait in the library's queue: when the framework destroys a window it
// waits for the server, and takes in what the server sent meanwhile, among it the notice that the
// windows below must paint the area the closed one covered. Nothing more arriving, the notice
// waited until the pointer moved, and the closed window's picture stayed on screen (the save
// dialog closed through Save, the dialog's New Folder box, a dialog hidden and then destroyed).
// At each refresh of the window it is on, this hands such events to the framework's own handling
// at the next turn of the message loop; the areas they name are then repainted once. A refresh
// with none costs a look at the queue's length.
class StrandedWindowEvents : private juce::AsyncUpdater
{
public:
    explicit StrandedWindowEvents (juce::Component& onWindow);
    ~StrandedWindowEvents() override;

    StrandedWindowEvents (const StrandedWindowEvents&) = delete;
    StrandedWindowEvents& operator= (const StrandedWindowEvents&) = delete;

private:
    void refreshed();
    void handleAsyncUpdate() override;

    juce::VBlankAttachment refresh;
};
