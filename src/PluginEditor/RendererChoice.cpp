#include "PluginEditor/RendererChoice.h"

#include <cstring>

namespace RendererChoice
{
OpenGLUse useFor (bool builtWithOpenGL, const char* setting) noexcept
{
    if (! builtWithOpenGL || (setting != nullptr && std::strcmp (setting, "0") == 0))
        return OpenGLUse::off;
    if (setting != nullptr && std::strcmp (setting, "1") == 0)
        return OpenGLUse::always;
    return OpenGLUse::whereItHelps;
}

bool isSoftwareRasteriser (const juce::String& rendererName)
{
    static const char* const softwareNames[] {
        "llvmpipe",            // Mesa (also under zink: "zink (llvmpipe ...)")
        "softpipe",            // Mesa
        "swrast",              // Mesa's classic software driver
        "software rasterizer", // the name Mesa's swrast reports
        "lavapipe",            // Mesa's software Vulkan, under zink
        "swiftshader",
        "apple software renderer",
        "gdi generic",                // Windows' own OpenGL 1.1
        "microsoft basic render driver",
    };

    const auto name = rendererName.trim().toLowerCase();
    if (name.isEmpty())
        return true;
    for (const auto* software : softwareNames)
        if (name.contains (software))
            return true;
    return false;
}
} // namespace RendererChoice
