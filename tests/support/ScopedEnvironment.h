#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace testsupport
{
// Sets an environment variable for a scope (or removes it, given nothing), and puts back what was
// there.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const std::optional<juce::String>& value) : name (variableName)
    {
        if (const char* before = std::getenv (name))
            previous = juce::String (before);
        set (value);
    }

    ~ScopedEnvironment() { set (previous); }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    void set (const std::optional<juce::String>& value)
    {
        if (value.has_value())
            setenv (name, value->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<juce::String> previous;
};
} // namespace testsupport
