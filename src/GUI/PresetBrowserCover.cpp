/*
 * A two-step parent walk with a dynamic_cast finds the editor content; any missing parent or
 * content of another type returns false before any position is read.
 */
#include "GUI/PresetBrowserCover.h"

bool isUnderOpenPresetBrowser (const juce::Component& display, float fractionOfHostWidth)
{
    const auto* panel = display.getParentComponent();
    if (panel == nullptr)
        return false;

    const auto* content = panel->getParentComponent();
    const auto* host = dynamic_cast<const PresetBrowserHost*> (content);
    if (host == nullptr)
        return false;

    const auto panelX = (float) panel->getBoundsInParent().getX();
    return panelX > fractionOfHostWidth * (float) content->getWidth() && host->presetWindowIsVisible();
}
