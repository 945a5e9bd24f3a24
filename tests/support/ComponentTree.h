#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// Every component of a class in a component tree, the root included, parents before children.
template <typename ComponentClass>
juce::Array<ComponentClass*> componentsOfClass (juce::Component& root)
{
    juce::Array<ComponentClass*> found;
    if (auto* match = dynamic_cast<ComponentClass*> (&root))
        found.add (match);
    for (auto* child : root.getChildren())
        found.addArray (componentsOfClass<ComponentClass> (*child));
    return found;
}
} // namespace testsupport
