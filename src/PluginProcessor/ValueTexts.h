#pragma once

#include "PRM/ParameterManager.h"

// How parameter values read as text. The unit follows the number without a blank; the
// maximum length a host asks for is ignored, so a text is never cut short.
namespace ValueTexts
{
// Whole-number steps show no decimals ("50%"), finer steps only where they have some ("12.3%").
juce::String percent (float value, const juce::String& label);
juce::String moduleGain (float value, const juce::String& label);
// Below -99 dB the gain counts as silence.
juce::String masterGain (float value, const juce::String& label);
juce::String onOff (bool isOn);
// Crossovers drop the fraction and write "hz"/"khz" (a whole frequency as the crossover range holds
// it counts as whole); the cut filters round and write "Hz"/"kHz".
juce::String crossoverFrequency (float value);
juce::String cutFrequency (float value);
juce::String bassFrequency (float value);
juce::String balance (float value);
// The close microphone's distance: 0..100 % stands for 0..2 m.
juce::String closeDistance (float value);
// The room microphone's distance: 0..100 % stands for 3..13 m.
juce::String roomDistance (float value);
// Close and room shares, always adding up to 100.
juce::String closeRoomMix (float value);
// The Space module's main intensity: a delay time in the slapback mode, a reverb time otherwise.
juce::String spaceTime (float value, bool isSlapMode);

inline constexpr int slapModeIndex = 3;

// The reverb-time text reads the current Space mode at every call; before the manager has its
// tree it shows the reverb form. The manager must outlive the converter.
std::function<juce::String (float, int)> makeSpaceTimeText (const ParameterManager& manager,
                                                            const juce::String& modeId);
} // namespace ValueTexts
