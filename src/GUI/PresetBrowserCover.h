#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the editor content tells the displays that redraw from a timer: whether the preset
// browser is open over the right-hand part of the module panels.
class PresetBrowserHost
{
public:
    virtual bool presetWindowIsVisible() const = 0;

protected:
    ~PresetBrowserHost() = default;
};

// Whether a display inside a module panel lies under the open preset browser: its parent (the
// panel) stands right of `fractionOfHostWidth` of the width of the panel's own parent, that
// parent is the editor content, and the browser is open. The panel's position includes any
// transform, so a panel gliding to another slot is judged where it is drawn. A display without
// such a panel and content above it is never covered.
bool isUnderOpenPresetBrowser (const juce::Component& display, float fractionOfHostWidth);
