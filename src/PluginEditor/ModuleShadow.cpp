/*
 * Draws each module panel's drop shadow from one shared picture. ShadowImageCache holds the
 * embedded source and a single copy rescaled to the latest shadow size. Each ModuleShadow listens
 * to its panel, takes its bounds from ContentLayout::shadowBounds and asks the cache to rescale on
 * a resize. It then places itself in the z-order around the panel.
 */
#include "PluginEditor/ModuleShadow.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/ImageDrawing.h"
#include "PluginEditor/ContentLayout.h"

ShadowImageCache::ShadowImageCache()
    : source (EmbeddedPictures::image ("Panel_Shadow_Layer_png"))
{
}

void ShadowImageCache::rescaleTo (int width, int height)
{
    // An empty size or a missing picture leaves `scaled` at its last size.
    if (width <= 0 || height <= 0 || ! source.isValid())
        return;

    // Either side differing is enough: along a drag of the window corner the two rarely change
    // together.
    if (! scaled.isValid() || scaled.getWidth() != width || scaled.getHeight() != height)
        scaled = rescaledOntoClear (source, width, height, juce::Graphics::mediumResamplingQuality);
}

//==============================================================================
ModuleShadow::ModuleShadow (ShadowImageCache& sharedCache, juce::Component& panel)
    : cache (sharedCache),
      owner (&panel)
{
    // The listener is removed in the destructor through the weak reference, because the panel may
    // already be gone by then.
    panel.addComponentListener (this);
    setInterceptsMouseClicks (false, false);
}

ModuleShadow::~ModuleShadow()
{
    if (auto* panel = owner.get())
        panel->removeComponentListener (this);
}

void ModuleShadow::paint (juce::Graphics& g)
{
    const auto& picture = cache.scaled;
    if (! picture.isValid())
        return;

    // Centred without resizing: at the shadow's own size, which the cache keeps, it fills it.
    const auto topLeft = juce::Point<int> ((getWidth() - picture.getWidth()) / 2, (getHeight() - picture.getHeight()) / 2);
    drawImageAtWithinClip (g, picture, topLeft);
}

void ModuleShadow::componentMovedOrResized (juce::Component& panel, bool, bool wasResized)
{
    setBounds (ContentLayout::shadowBounds (panel.getBounds()));

    // Only a resize touches the shared cache; a plain move keeps the picture.
    if (wasResized)
        cache.rescaleTo (getWidth(), getHeight());

    if (panel.isMouseOverOrDragging())
        panel.toFront (true);

    // While a button is held the shadow stays where componentBroughtToFront put it, directly
    // behind the dragged panel.
    if (! panel.isMouseButtonDown())
        toBack();
}

void ModuleShadow::componentBroughtToFront (juce::Component& panel)
{
    toBehind (&panel);
}
