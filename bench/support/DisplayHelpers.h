#pragma once

namespace benchsupport
{
// Whether an X display is there for windows. When it is, its harmless protocol errors are
// tolerated as the app tolerates them, so that a bare virtual server cannot end the process.
bool openDisplay();
} // namespace benchsupport
