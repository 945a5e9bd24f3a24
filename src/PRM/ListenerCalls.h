#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// Calls call (listener) on every listener of a framework listener list. GCC 12 takes the list's
// registration of its own stack iterator for a dangling pointer; the iterator unregisters itself
// before it goes, so the warning is silenced here.
template <typename ListenerClass, typename Callback>
void callEachListener (juce::ListenerList<ListenerClass>& listeners, Callback&& call)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call (std::forward<Callback> (call));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
