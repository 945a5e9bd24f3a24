#include "PluginEditor/PluginEditor.h"

#include "GUI/EmbeddedPictures.h"
#include "PluginEditor/WindowScale.h"
#include "PluginProcessor/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>

#ifndef QUARVO_USE_OPENGL
 #define QUARVO_USE_OPENGL 1
#endif

//==============================================================================
void MyGLRenderer::newOpenGLContextCreated()
{
    if (onContextCreated == nullptr)
        return;
    const auto* name = juce::gl::glGetString (juce::gl::GL_RENDERER);
    onContextCreated (name != nullptr ? juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (name))) : juce::String());
}

void MyGLRenderer::renderOpenGL()
{
    if (! juce::OpenGLHelpers::isContextActive())
        return;

    using namespace juce::gl;
    const auto black = juce::Colours::black;
    glClearColor (black.getFloatRed(), black.getFloatGreen(), black.getFloatBlue(), black.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ++framesCleared;
}

//==============================================================================
DruboResizeCorner::DruboResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeRules)
    : juce::ResizableCornerComponent (componentToResize, sizeRules)
{
    const auto icon = EmbeddedPictures::find ("Resize_svg");
    if (icon.bytes != nullptr)
        cornerIcon = juce::Drawable::createFromImageData (icon.bytes, (size_t) icon.size);
}

void DruboResizeCorner::mouseDown (const juce::MouseEvent& e)
{
    beingDragged = true;
    juce::ResizableCornerComponent::mouseDown (e);
}

void DruboResizeCorner::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseUp (e);
    beingDragged = false;
    if (onDragEnd)
        onDragEnd();
}

void DruboResizeCorner::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (e);
}

void DruboResizeCorner::paint (juce::Graphics& g)
{
    if (cornerIcon == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    cornerIcon->drawWithin (g, { w / 3.0f, h / 3.0f, w * 0.5f, h * 0.5f }, juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
RendererChoice::OpenGLUse QuarvoAudioProcessorEditor::openGLUse()
{
    return RendererChoice::useFor (QUARVO_USE_OPENGL != 0, std::getenv ("QUARVO_OPENGL"));
}

QuarvoAudioProcessorEditor::QuarvoAudioProcessorEditor (QuarvoAudioProcessor& p)
    : QuarvoAudioProcessorEditor (p, openGLUse())
{
}

QuarvoAudioProcessorEditor::QuarvoAudioProcessorEditor (QuarvoAudioProcessor& p, bool useOpenGL)
    : QuarvoAudioProcessorEditor (p, useOpenGL ? RendererChoice::OpenGLUse::whereItHelps : RendererChoice::OpenGLUse::off)
{
}

QuarvoAudioProcessorEditor::QuarvoAudioProcessorEditor (QuarvoAudioProcessor& p, RendererChoice::OpenGLUse use)
    : juce::AudioProcessorEditor (p),
      preferences (p.getPreferences()),
      openGLUseChosen (use),
      content (p),
      resizeCorner (this, getConstrainer())
{
    if (use != RendererChoice::OpenGLUse::off)
    {
        glRenderer.onContextCreated = [safeThis = juce::Component::SafePointer<QuarvoAudioProcessorEditor> (this)] (const juce::String& name)
        {
            juce::MessageManager::callAsync ([safeThis, name]
                                             {
                                                 if (safeThis != nullptr)
                                                     safeThis->openGLRendererFound (name);
                                             });
        };
        openGLContext.setRenderer (&glRenderer);
        openGLContext.attachTo (*this);
    }

    addAndMakeVisible (content);
    addAndMakeVisible (resizeCorner);
    resizeCorner.onDragEnd = [this] { storeScale (WindowScale::scaleForHeight (getHeight())); };

    {
        const juce::ScopedWriteLock lock (preferences.getLock());
        if (! preferences.getTree().hasProperty (scaleKey))
            preferences.getTree().setProperty (scaleKey, (double) WindowScale::defaultScale, nullptr);
    }
    const auto scale = WindowScale::scaleToOpenAt (preferences.getProperty (scaleKey.toString(), (double) WindowScale::defaultScale));

    setResizable (false, false);
    const auto size = WindowScale::sizeAt (scale);
    setSize (size.x, size.y);

    // On the constrainer itself: the editor's own resize limits would hold the size just set.
    auto* limits = getConstrainer();
    limits->setSizeLimits (WindowScale::minimumWidth, WindowScale::minimumHeight, WindowScale::maximumWidth,
                                WindowScale::maximumHeight);
    limits->setFixedAspectRatio (WindowScale::aspectRatio());
}

QuarvoAudioProcessorEditor::~QuarvoAudioProcessorEditor()
{
    // The rendering thread stops before anything it draws goes.
    openGLContext.detach();
}

void QuarvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void QuarvoAudioProcessorEditor::resized()
{
    resizeCorner.setBounds (WindowScale::cornerBounds (getWidth(), getHeight()));

    const auto scale = WindowScale::scaleForHeight (getHeight());
    if (! resizeCorner.isBeingDragged())
        storeScale (scale);

    content.setBounds (getLocalBounds());
    content.setScaleFactor (scale);
}

void QuarvoAudioProcessorEditor::openGLRendererFound (const juce::String& name)
{
    if (! openGLContext.isAttached())
        return;
    rendererName = name;

    const auto software = RendererChoice::isSoftwareRasteriser (name);
    const auto keep = ! software || openGLUseChosen == RendererChoice::OpenGLUse::always;
    // The one way to see which draws the editor; the program keeps no log of its own.
    std::fprintf (stderr, "Hovrin Tarmel: OpenGL renderer \"%s\"%s\n", name.toRawUTF8(),
                  keep ? (software ? ", a software rasteriser, kept as QUARVO_OPENGL=1 asks: the editor draws through OpenGL"
                                   : ": the editor draws through OpenGL")
                       : ", a software rasteriser: the editor draws with the software painter (QUARVO_OPENGL=1 keeps OpenGL)");
    if (keep)
        return;

    openGLContext.detach();
    repaint();
}

void QuarvoAudioProcessorEditor::storeScale (float scale)
{
    const juce::ScopedWriteLock lock (preferences.getLock());
    preferences.getTree().setProperty (scaleKey, (double) scale, nullptr);
}

void QuarvoAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &resizeCorner)
        setSize (WindowScale::designWidth, WindowScale::designHeight);
}
