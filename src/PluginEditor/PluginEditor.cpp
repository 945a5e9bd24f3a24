#include "PluginEditor/PluginEditor.h"

#include "GUI/EmbeddedPictures.h"
#include "PluginEditor/WindowScale.h"
#include "PluginProcessor/PluginProcessor.h"

#include <cstdlib>
#include <cstring>

#ifndef QUARVO_USE_OPENGL
 #define QUARVO_USE_OPENGL 1
#endif

//==============================================================================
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
bool QuarvoAudioProcessorEditor::openGLIsWanted()
{
    const auto* setting = std::getenv ("QUARVO_OPENGL");
    return QUARVO_USE_OPENGL != 0 && ! (setting != nullptr && std::strcmp (setting, "0") == 0);
}

QuarvoAudioProcessorEditor::QuarvoAudioProcessorEditor (QuarvoAudioProcessor& p)
    : QuarvoAudioProcessorEditor (p, openGLIsWanted())
{
}

QuarvoAudioProcessorEditor::QuarvoAudioProcessorEditor (QuarvoAudioProcessor& p, bool useOpenGL)
    : juce::AudioProcessorEditor (p),
      preferences (p.getPreferences()),
      content (p),
      resizeCorner (this, getConstrainer())
{
    if (useOpenGL)
    {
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
