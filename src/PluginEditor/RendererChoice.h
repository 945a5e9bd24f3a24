#pragma once

#include <juce_core/juce_core.h>

// Whether the editor draws through OpenGL. OpenGL helps only where a graphics card draws: a
// software rasteriser (what a machine without GPU drivers, a virtual machine or a remote X
// session has) spends far more time on a frame than the software painter does.
namespace RendererChoice
{
enum class OpenGLUse
{
    off,          // the software painter only
    whereItHelps, // OpenGL, left for the software painter when the context names a software rasteriser
    always        // OpenGL whatever draws it
};

// The use the build and the QUARVO_OPENGL setting ask for (null when unset): a build without
// OpenGL never uses it; "0" turns it off, "1" keeps it even on a software rasteriser; anything
// else leaves it where it helps.
OpenGLUse useFor (bool builtWithOpenGL, const char* setting) noexcept;

// Whether the renderer an OpenGL context names (GL_RENDERER) rasterises in software: Mesa's
// llvmpipe, softpipe and swrast, and the software renderers of other systems. A context that
// names nothing counts as one too: nothing is known to draw it faster.
bool isSoftwareRasteriser (const juce::String& rendererName);
} // namespace RendererChoice
