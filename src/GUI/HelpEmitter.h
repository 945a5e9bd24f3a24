#pragma once

#include <juce_core/juce_core.h>

// Mixed into every control that can explain itself. The help line asks the component under the
// pointer for its text; controls with several hot areas override getHelpText and answer by the
// pointer's position.
class HelpEmitter
{
public:
    virtual juce::String getHelpText() const { return helpText; }

    // Set by the control's owner, as a rule from a Stylesheet text when the control is built.
    juce::String helpText { "Undefined" };

protected:
    // Controls are destroyed through their own class or their component base, never through
    // this mix-in.
    ~HelpEmitter() = default;
};
