#pragma once

// The speaker of each ReAmp mode, a smaller and a larger one, by the identifier under which the
// build embeds its impulse response (namespace SpeakerData). This is the one list of them:
// resources/speakers makes the file <name>.wav for each identifier <name>_wav below, the build
// reads the file names from here, and the module loads them by mode from here. Plain C++, so the
// generator can use it without the framework.
namespace SpeakerResponseTable
{
struct ModeSpeakers
{
    const char* small;
    const char* large;
};

inline constexpr int numModes = 4;

inline constexpr ModeSpeakers byMode[numModes] {
    { "Handheld_wav", "Television_wav" },              // "Device"
    { "ComboCabinet_wav", "StackCabinet_wav" },        // "Cabinet"
    { "NearfieldMonitor_wav", "VintageMonitor_wav" },  // "Monitors"
    { "VintageMicrophone_wav", "TapeRecorder_wav" },   // "Vintage"
};
} // namespace SpeakerResponseTable
