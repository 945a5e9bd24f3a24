/*
 * Table-driven checks of RendererChoice: isSoftwareRasteriser sorts OpenGL renderer names into
 * software rasterisers and graphics cards, and useFor turns whether OpenGL was built in, plus a
 * setting string, into an OpenGLUse.
 */
#include "PluginEditor/RendererChoice.h"

#include <gtest/gtest.h>

namespace
{
using RendererChoice::OpenGLUse;

TEST (RendererChoiceTest, SoftwareRasterisersGoToTheSoftwarePainterAndGraphicsCardsKeepOpenGL)
{
    struct Case
    {
        const char* glRenderer;
        bool software;
    };
    // A blank or whitespace-only name counts as software, and "LLVM" alone does not; a card's name
    // can carry it, as the Radeon and SVGA3D rows show.
    const Case cases[] {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true },
        { "softpipe", true },
        { "Gallium 0.4 on softpipe", true },
        { "Mesa DRI swrast", true },
        { "Software Rasterizer", true },
        { "zink (llvmpipe (LLVM 15.0.6, 256 bits))", true },
        { "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true },
        { "SwiftShader Device (LLVM 10.0.0)", true },
        { "Apple Software Renderer", true },
        { "GDI Generic", true },
        { "Microsoft Basic Render Driver", true },
        { "", true },   // nothing named: nothing known to be faster
        { "  ", true },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce RTX 3080/PCIe/SSE2", false },
        { "AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false }, // LLVM, but a card
        { "Apple M1", false },
        { "virgl (Mesa Intel(R) Iris(R) Xe Graphics)", false }, // a virtual machine passing on the host's card
        { "SVGA3D; build: RELEASE;  LLVM;", false },
    };
    // The quoted renderer name is streamed after the check so a failing row names itself, even
    // when it is blank.
    for (const auto& c : cases)
        EXPECT_EQ (RendererChoice::isSoftwareRasteriser (c.glRenderer), c.software) << '"' << c.glRenderer << '"';
}

TEST (RendererChoiceTest, TheBuildAndQuarvoOpenGLChooseTheUse)
{
    struct Case
    {
        bool built;
        const char* setting;
        OpenGLUse use;
    };
    // Without the build every setting gives off; with it, only "0" and "1" change the default
    // whereItHelps.
    const Case cases[] {
        { true, nullptr, OpenGLUse::whereItHelps }, { true, "", OpenGLUse::whereItHelps },
        { true, "yes", OpenGLUse::whereItHelps },   { true, "0", OpenGLUse::off },
        { true, "1", OpenGLUse::always },           { false, nullptr, OpenGLUse::off },
        { false, "1", OpenGLUse::off },
    };
    // A null setting is printed as "(unset)" instead of being streamed as a null pointer.
    for (const auto& c : cases)
        EXPECT_EQ (RendererChoice::useFor (c.built, c.setting), c.use) << c.built << " " << (c.setting ? c.setting : "(unset)");
}
} // namespace
