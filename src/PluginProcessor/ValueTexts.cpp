#include "PluginProcessor/ValueTexts.h"

#include "PluginProcessor/FrequencyRanges.h"

#include <cmath>

namespace ValueTexts
{
namespace
{
// A number in general notation (at most six significant digits, no trailing zeros).
juce::String general (float value) { return juce::String ((double) value, 0); }
juce::String fixed (float value, int places) { return juce::String ((double) value, places); }

// A crossover's whole hertz: the fraction is dropped, except that a value no further below a whole
// frequency than the crossover range's own conversions take it counts as that frequency. So the
// default 200 Hz, held as 199.999985, reads 200, while 999.999 reads 999.
float crossoverHertz (float value)
{
    if (! std::isfinite (value))
        return 0.0f;

    const float nextWhole = std::floor (value) + 1.0f;
    float lowestHeldForm = nextWhole;
    for (int step = 0; step < FrequencyRanges::maxHeldStepsBelowWhole; ++step)
        lowestHeldForm = std::nextafter (lowestHeldForm, 0.0f);

    return value >= lowestHeldForm ? nextWhole : nextWhole - 1.0f;
}
} // namespace

juce::String percent (float value, const juce::String& label)
{
    return general (value) + label;
}

juce::String moduleGain (float value, const juce::String& label)
{
    return fixed (value, 1) + label;
}

juce::String masterGain (float value, const juce::String& label)
{
    if (value < -99.0f)
        return "-Inf";
    return fixed (value, 1) + label;
}

juce::String onOff (bool isOn)
{
    return isOn ? "On" : "Off";
}

juce::String crossoverFrequency (float value)
{
    const float hertz = crossoverHertz (value);
    if (hertz < 1000.0f)
        return juce::String ((int) hertz) + "hz";
    return fixed (value / 1000.0f, 1) + "khz";
}

juce::String cutFrequency (float value)
{
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + "Hz";
    return fixed (value / 1000.0f, 1) + "kHz";
}

// The bass ranges step by whole hertz, so their values are whole already.
juce::String bassFrequency (float value)
{
    return juce::String ((int) value) + "hz";
}

juce::String balance (float value)
{
    if (value < 0.0f)
        return juce::String ((int) std::abs (value)) + " L";
    if (value > 0.0f)
        return juce::String ((int) value) + " R";
    return "C";
}

juce::String closeDistance (float value)
{
    const float centimetres = value + value;
    if (centimetres < 100.0f)
        return juce::String ((int) centimetres) + "cm";
    return fixed (centimetres / 100.0f, 2) + "m";
}

juce::String roomDistance (float value)
{
    return fixed (value / 10.0f + 3.0f, 1) + "m";
}

juce::String closeRoomMix (float value)
{
    const int close = (int) std::abs (value - 100.0f);
    return juce::String (close) + "/" + juce::String (100 - close);
}

juce::String spaceTime (float value, bool isSlapMode)
{
    if (isSlapMode)
        return general (value) + "ms";
    return fixed (value / 100.0f * 7.5f, 2) + "s";
}

std::function<juce::String (float, int)> makeSpaceTimeText (const ParameterManager& manager,
                                                            const juce::String& modeId)
{
    return [&manager, modeId] (float value, int)
    {
        const bool isSlap = manager.getAPVTS() != nullptr && (int) manager.getValue (modeId) == slapModeIndex;
        return spaceTime (value, isSlap);
    };
}
} // namespace ValueTexts
