/*
 * Pushes a new scale factor down the component tree: each Scalable child recurses through its own
 * children before this component lays itself out again.
 */
#include "GUI/DruboModuleComponent/Scalable.h"

#include <juce_gui_basics/juce_gui_basics.h>

void Scalable::setScaleFactor (float newScaleFactor)
{
    scaleFactor = newScaleFactor;

    auto* component = dynamic_cast<juce::Component*> (this);
    if (component == nullptr)
        return;

    for (auto* child : component->getChildren())
        if (auto* scalableChild = dynamic_cast<Scalable*> (child))
            scalableChild->setScaleFactor (scaleFactor);

    component->resized();
}
