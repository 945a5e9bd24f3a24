#pragma once

#include "App/Jack/JackHelperRun.h"

#include <juce_core/juce_core.h>

namespace testsupport
{
// A shell script of the test's in place of the app's JACK helper, for a scope: a helper that says
// what the test has it say and then does as a faulty or stuck one would, with no server to wait on.
// Its arguments are the helper's ($1 the mode).
class StandInJackHelper
{
public:
    explicit StandInJackHelper (const juce::String& script) : previous (JackHelperRun::program())
    {
        file.getFile().replaceWithText ("#!/bin/sh\n" + script + "\n", false, false, "\n");
        file.getFile().setExecutePermission (true);
        JackHelperRun::setProgram (file.getFile());
    }

    ~StandInJackHelper() { JackHelperRun::setProgram (previous); }

    StandInJackHelper (const StandInJackHelper&) = delete;
    StandInJackHelper& operator= (const StandInJackHelper&) = delete;

private:
    const juce::File previous;
    const juce::TemporaryFile file { ".sh" };
};
} // namespace testsupport
