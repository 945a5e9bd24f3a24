/*
 * The plugin editor window. It has an optional OpenGL context that clears to black and reports its
 * renderer, and a corner that resizes with a fixed aspect ratio. The scale kept in the preferences
 * tree flows through choose and handleAsyncUpdate into showChosenScale. showChosenScale fits the
 * window into the display's user area using placement and fitWithin. A drag of the corner is
 * limited to the display and picks a scale from the height when it ends. Listening to the
 * top-level window lets followDisplay refit when the window's display or frame changes.
 */
#include "PluginEditor/PluginEditor.h"

#include "GUI/EmbeddedPictures.h"
#include "PluginEditor/WindowScale.h"
#include "PluginProcessor/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>

#ifndef QUARVO_USE_OPENGL
 // On unless the build defines it; openGLUse weighs it against the QUARVO_OPENGL environment
 // variable.
 #define QUARVO_USE_OPENGL 1
#endif

//==============================================================================
void MyGLRenderer::newOpenGLContextCreated()
{
    // This runs on the context's rendering thread; the callback the editor sets hops to the
    // message thread.
    if (onContextCreated == nullptr)
        return;
    const auto* name = juce::gl::glGetString (juce::gl::GL_RENDERER);
    // glGetString may return null, which becomes an empty name.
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
    // This is set before the base class starts the drag. onDragStart runs limitDragToDisplay
    // first, so the limits hold for the whole drag.
    beingDragged = true;
    if (onDragStart)
        onDragStart();
    juce::ResizableCornerComponent::mouseDown (e);
}

void DruboResizeCorner::mouseUp (const juce::MouseEvent& e)
{
    // The base handles the release first, so onDragEnd reads the final height when it picks the
    // scale.
    juce::ResizableCornerComponent::mouseUp (e);
    beingDragged = false;
    if (onDragEnd)
        onDragEnd();
}

void DruboResizeCorner::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Forwarded with the corner as eventComponent, which the editor's mouseDoubleClick checks
    // before resetting the scale.
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (e);
}

void DruboResizeCorner::paint (juce::Graphics& g)
{
    if (cornerIcon == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The icon is centred in a box from a third to five sixths of the corner's width and height.
    cornerIcon->drawWithin (g, { w / 3.0f, h / 3.0f, w * 0.5f, h * 0.5f }, juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
RendererChoice::OpenGLUse QuarvoAudioProcessorEditor::openGLUse()
{
    // std::getenv gives null when the variable is unset.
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
        // A SafePointer is used because the editor may be deleted before the posted call runs.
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
    resizeCorner.onDragStart = [this] { limitDragToDisplay(); };
    resizeCorner.onDragEnd = [this] { choose (WindowScale::scaleForHeight (getHeight())); };

    {
        const juce::ScopedWriteLock lock (preferences.getLock());
        // The default is written only when the file has no scale yet.
        if (! preferences.getTree().hasProperty (scaleKey))
            preferences.getTree().setProperty (scaleKey, (double) WindowScale::defaultScale, nullptr);
    }
    // A stored value outside the window's limits is put right in the file as well.
    choose (WindowScale::scaleToOpenAt (preferences.getProperty (scaleKey.toString(), (double) WindowScale::defaultScale)));

    // The host's and the framework's own resizers stay off; resizeCorner drives the constrainer
    // instead.
    setResizable (false, false);
    const auto size = WindowScale::sizeAt (chosenScale);
    setSize (size.x, size.y);

    // On the constrainer itself: the editor's own resize limits would hold the size just set.
    auto* limits = getConstrainer();
    limits->setSizeLimits (WindowScale::minimumWidth, WindowScale::minimumHeight, WindowScale::maximumWidth,
                                WindowScale::maximumHeight);
    limits->setFixedAspectRatio (WindowScale::aspectRatio());

    // Under the lock the store's reloads and every change of its tree hold.
    const juce::ScopedWriteLock lock (preferences.getLock());
    // Added last, so the writes choose made above do not queue an update.
    preferences.getTree().addListener (this);
}

QuarvoAudioProcessorEditor::~QuarvoAudioProcessorEditor()
{
    {
        const juce::ScopedWriteLock lock (preferences.getLock());
        preferences.getTree().removeListener (this);
    }
    // Drops a queued handleAsyncUpdate that would otherwise run on a destroyed editor.
    cancelPendingUpdate();
    watchWindow (nullptr);
    // The rendering thread stops before anything it draws goes.
    openGLContext.detach();
}

void QuarvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void QuarvoAudioProcessorEditor::resized()
{
    // Re-laid out on every size change, including each step of a corner drag.
    resizeCorner.setBounds (WindowScale::cornerBounds (getWidth(), getHeight()));
    content.setBounds (getLocalBounds());
    content.setScaleFactor (WindowScale::scaleForHeight (getHeight()));
}

void QuarvoAudioProcessorEditor::openGLRendererFound (const juce::String& name)
{
    if (! openGLContext.isAttached())
        return;
    rendererName = name;

    // When the software rasteriser is dropped below, the editor falls back to the software
    // painter.
    const auto software = RendererChoice::isSoftwareRasteriser (name);
    // OpenGL is kept unless the renderer is a software rasteriser and the chosen use is not
    // always.
    const auto keep = ! software || openGLUseChosen == RendererChoice::OpenGLUse::always;
    // The one way to see which draws the editor; the program keeps no log of its own.
    std::fprintf (stderr, "%s: OpenGL renderer \"%s\"%s\n", processor.getName().toRawUTF8(), name.toRawUTF8(),
                  keep ? (software ? ", a software rasteriser, kept as QUARVO_OPENGL=1 asks: the editor draws through OpenGL"
                                   : ": the editor draws through OpenGL")
                       : ", a software rasteriser: the editor draws with the software painter (QUARVO_OPENGL=1 keeps OpenGL)");
    if (keep)
        return;

    openGLContext.detach();
    repaint();
}

void QuarvoAudioProcessorEditor::choose (float scale)
{
    // chosenScale is set before the write, so the change this write queues finds scale ==
    // chosenScale in handleAsyncUpdate and returns.
    chosenScale = scale;
    const juce::ScopedWriteLock lock (preferences.getLock());
    preferences.getTree().setProperty (scaleKey, (double) scale, nullptr);
}

void QuarvoAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // triggerAsyncUpdate merges several changes into one handleAsyncUpdate on the message thread.
    if (property == scaleKey)
        triggerAsyncUpdate();
}

void QuarvoAudioProcessorEditor::handleAsyncUpdate()
{
    juce::var stored;
    {
        const juce::ScopedReadLock lock (preferences.getLock());
        stored = preferences.getTree()[scaleKey];
    }
    // A drag under way chooses its own scale as it ends; a file without one leaves the window be.
    if (stored.isVoid() || resizeCorner.isBeingDragged())
        return;

    // scaleToOpenAt brings the stored value inside the window's limits.
    const auto scale = WindowScale::scaleToOpenAt (stored);
    if (scale == chosenScale)
        return;

    chosenScale = scale;
    // A stored value that is not a double, or that lay outside the limits, is written back in its
    // corrected form.
    if (! stored.isDouble() || (double) stored != (double) scale) // put right in the file, as at the start
        choose (scale);
    showChosenScale();
}

void QuarvoAudioProcessorEditor::showChosenScale()
{
    // Without a placement (no peer, or the editor not inside its window) only the size follows the
    // scale.
    if (const auto where = placement())
        fitWithin (where->userArea);
    else
    {
        const auto size = WindowScale::sizeAt (chosenScale);
        setSize (size.x, size.y);
    }
}

void QuarvoAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent != &resizeCorner)
        return;

    choose (WindowScale::defaultScale);
    showChosenScale();
}

//==============================================================================
std::optional<QuarvoAudioProcessorEditor::Placement> QuarvoAudioProcessorEditor::placement() const
{
    // The band is the editor's inset within the framed window: top, left, bottom and right. A
    // title bar 30 high gives a top of 30.
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return std::nullopt;

    auto windowArea = window->getScreenBounds();
    if (const auto frame = peer->getFrameSizeIfPresent())
        windowArea = frame->addedTo (windowArea);

    const auto editorArea = getScreenBounds();
    if (editorArea.isEmpty() || ! windowArea.contains (editorArea))
        return std::nullopt;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowArea);
    if (display == nullptr)
        return std::nullopt;

    return Placement { display->userArea, windowArea,
                       { editorArea.getY() - windowArea.getY(), editorArea.getX() - windowArea.getX(),
                         windowArea.getBottom() - editorArea.getBottom(), windowArea.getRight() - editorArea.getRight() } };
}

void QuarvoAudioProcessorEditor::fitWithin (juce::Rectangle<int> userArea)
{
    // While this is set, the window moves caused by setSize do not re-enter through followDisplay.
    const juce::ScopedValueSetter<bool> busy (fitting, true);
    const auto before = placement();
    const auto band = before.has_value() ? before->band : juce::BorderSize<int>();

    // shownSize fits the scale into the user area less the band around the editor.
    const auto size = WindowScale::shownSize (chosenScale, WindowScale::roomIn (userArea, band));
    setSize (size.x, size.y);

    // The window has followed the editor by now; what still sticks out comes back inside.
    const auto after = placement();
    auto* window = getTopLevelComponent();
    // When the editor is its own top-level window, it is not moved.
    if (! after.has_value() || window == this)
        return;

    const auto inside = after->window.constrainedWithin (userArea);
    // The window is shifted by how far constraining it moved its frame.
    if (inside != after->window)
        window->setTopLeftPosition (window->getPosition() + (inside.getPosition() - after->window.getPosition()));
}

void QuarvoAudioProcessorEditor::followDisplay()
{
    if (fitting || resizeCorner.isBeingDragged())
        return;

    const auto where = placement();
    // Refits only when the display's user area or the band changed since the last fit.
    if (! where.has_value() || (where->userArea == fittedArea && where->band == fittedBand))
        return;

    fittedArea = where->userArea;
    fittedBand = where->band;
    fitWithin (where->userArea);
}

void QuarvoAudioProcessorEditor::limitDragToDisplay()
{
    auto largest = juce::Point<int> (WindowScale::maximumWidth, WindowScale::maximumHeight);
    if (const auto where = placement())
        largest = WindowScale::largestSizeIn (WindowScale::roomFrom (where->window.getTopLeft(), where->userArea, where->band));

    getConstrainer()->setSizeLimits (WindowScale::minimumWidth, WindowScale::minimumHeight, largest.x, largest.y);
}

void QuarvoAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    // The top-level window changes when the editor is put into or taken out of a host window.
    watchWindow (getTopLevelComponent());
    followDisplay();
}

void QuarvoAudioProcessorEditor::watchWindow (juce::Component* window)
{
    if (watchedWindow.getComponent() == window)
        return;

    if (auto* old = watchedWindow.getComponent())
        old->removeComponentListener (this);
    watchedWindow = window;
    if (window != nullptr)
        window->addComponentListener (this);
}

void QuarvoAudioProcessorEditor::componentMovedOrResized (juce::Component&, bool, bool)
{
    followDisplay();
}
