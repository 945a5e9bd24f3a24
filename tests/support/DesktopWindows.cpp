#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DesktopWindows.h"

namespace testsupport
{
void tolerateXErrorsAsTheAppDoes()
{
    // Creating the window system loads the X symbols; the handler stays with the X library.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}
} // namespace testsupport
