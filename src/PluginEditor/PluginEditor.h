#pragma once

#include "PluginEditor/QuarvoEditorComponent.h"
#include "PluginEditor/RendererChoice.h"
#include "PluginEditor/StrandedWindowEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class QuarvoAudioProcessor;

// The renderer of the editor's OpenGL context: it only clears each frame to black; the framework
// draws the components over it.
class MyGLRenderer : public juce::OpenGLRenderer
{
public:
    // The OpenGL thread: hands the name of the renderer (GL_RENDERER) to onContextCreated.
    void newOpenGLContextCreated() override;
    // The OpenGL thread. Clears only while a context is current on it.
    void renderOpenGL() override;
    void openGLContextClosing() override {}

    // Frames cleared with a context current, for the one check that OpenGL really ran.
    int getFramesCleared() const noexcept { return framesCleared.load(); }

    // Called on the OpenGL thread with the renderer's name once each context is made; set before
    // the context is attached.
    std::function<void (const juce::String& rendererName)> onContextCreated;

private:
    std::atomic<int> framesCleared { 0 };
};

// The editor's resize corner: the framework's corner, held to the editor's limits and aspect,
// drawn as a small grip. A double click goes to the editor, which returns to its design size.
class DruboResizeCorner : public juce::ResizableCornerComponent
{
public:
    DruboResizeCorner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeRules);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isBeingDragged() const noexcept { return beingDragged; }
    // Called when the user takes hold of the corner, and when they let go of it.
    std::function<void()> onDragStart, onDragEnd;

private:
    std::unique_ptr<juce::Drawable> cornerIcon;
    bool beingDragged = false;
};

// The plug-in's editor window: the content at full size, the resize corner above it, and an
// OpenGL context that renders the whole tree where a graphics card draws it (on a software
// rasteriser the context is let go once it names its renderer, and the software painter draws).
// The window keeps the 982 x 520 design's aspect between half and twice that size, and remembers
// its scale in the preferences ("scale_fac_id"). The window it shows in, with that window's band
// around it, stays within the user area of its display: where the chosen scale does not fit, a
// smaller one is shown and the choice is kept.
class QuarvoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::ComponentListener,
                                   private juce::ValueTree::Listener,
                                   private juce::AsyncUpdater
{
public:
    // OpenGL as the build and the environment want it (see openGLUse).
    explicit QuarvoAudioProcessorEditor (QuarvoAudioProcessor& processor);
    QuarvoAudioProcessorEditor (QuarvoAudioProcessor& processor, RendererChoice::OpenGLUse use);
    // With OpenGL where it helps, or without it.
    QuarvoAudioProcessorEditor (QuarvoAudioProcessor& processor, bool useOpenGL);
    ~QuarvoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Where it helps, unless the build turned it off (CMake option QUARVO_OPENGL) or the
    // environment variable QUARVO_OPENGL says otherwise ("0" off, "1" always).
    static RendererChoice::OpenGLUse openGLUse();

    // The scale the user chose (stored in the preferences); the one shown may be smaller.
    float getChosenScale() const noexcept { return chosenScale; }

    // Shows the chosen scale, or the largest size whose window fits this user area, and moves a
    // window that then sticks out back inside. Done when the window opens, when it goes to
    // another display and when its band changes; the display is passed in so that any can be
    // tried.
    void fitWithin (juce::Rectangle<int> userArea);

    QuarvoEditorComponent& getContent() noexcept { return content; }
    DruboResizeCorner& getResizeCorner() noexcept { return resizeCorner; }
    const MyGLRenderer& getRenderer() const noexcept { return glRenderer; }
    bool isUsingOpenGL() const noexcept { return openGLContext.isAttached(); }
    // The renderer the OpenGL context named; empty until it has (and without OpenGL).
    const juce::String& getOpenGLRendererName() const noexcept { return rendererName; }

    void parentHierarchyChanged() override;

private:
    // Where the window stands: the user area of its display, the window (its frame included) and
    // the band it adds around the editor. None while the editor is not on screen, or while its
    // window has not yet grown around it.
    struct Placement
    {
        juce::Rectangle<int> userArea, window;
        juce::BorderSize<int> band;
    };
    std::optional<Placement> placement() const;

    // The window's moves and size changes: another display, or another band, refits.
    void componentMovedOrResized (juce::Component& window, bool wasMoved, bool wasResized) override;
    void watchWindow (juce::Component* window);
    void followDisplay();
    // Before a drag of the corner: no larger than the room right of and below the window's top left.
    void limitDragToDisplay();

    // The user's choice, written when it is made: once the corner is let go (every write saves the
    // preferences file), or on a double click of the corner.
    void choose (float scale);
    // The window at the scale chosen, as its display allows (see fitWithin).
    void showChosenScale();

    // A scale the preferences take from their file (one that could not be read until now, or
    // another copy's choice) is shown as if chosen here. The store tells on the thread that
    // reloads it; the window follows on the message thread.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    float chosenScale = 1.0f;
    juce::Component::SafePointer<juce::Component> watchedWindow;
    juce::Rectangle<int> fittedArea;
    juce::BorderSize<int> fittedBand;
    bool fitting = false;
    // The message thread, once the context has named its renderer: says which draws the editor,
    // and leaves a software rasteriser for the software painter unless OpenGL is asked for always.
    void openGLRendererFound (const juce::String& name);

    MyGLRenderer glRenderer;
    juce::OpenGLContext openGLContext;
    juce::Identifier scaleKey { "scale_fac_id" };
    Preferences& preferences;
    RendererChoice::OpenGLUse openGLUseChosen;
    juce::String rendererName;
    QuarvoEditorComponent content;
    DruboResizeCorner resizeCorner;
    // What a closed window uncovered is repainted without waiting for the pointer.
    StrandedWindowEvents strandedEvents { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvoAudioProcessorEditor)
};
