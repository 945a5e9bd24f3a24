// Reports whether an X display is open and, when it is, installs an X error handler that ignores
// every error.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DisplayHelpers.h"

namespace benchsupport
{
bool openDisplay()
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return false;
    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    return true;
}
} // namespace benchsupport
