/*
 * Caches whether the watched component is showing and, on each peer or visibility change, calls
 * the callback only when that flag flips.
 */
#include "GUI/ShowingWatcher.h"

ShowingWatcher::ShowingWatcher (juce::Component& watched, std::function<void (bool)> changed)
    : juce::ComponentMovementWatcher (&watched),
      display (watched),
      onChange (std::move (changed)),
      shown (watched.isShowing())
{
}

void ShowingWatcher::update()
{
    const auto nowShown = display.isShowing();
    if (nowShown == shown)
        return;
    shown = nowShown;
    if (onChange)
        onChange (shown);
}
