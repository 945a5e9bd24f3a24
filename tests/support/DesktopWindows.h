#pragma once

namespace testsupport
{
// Call before a test puts a component on the desktop. A standalone JUCE application installs an
// X error handler that ignores protocol errors; a test binary is no such application, so without
// this Xlib's default handler ends the process on the first harmless error, such as a property
// named by a window-manager atom that a bare Xvfb server has never heard of.
void tolerateXErrorsAsTheAppDoes();
} // namespace testsupport
