/*
 * Builds the panel for a module type by picking the component class in a switch over
 * PelboDspEffect::Type. Every case goes through DruboModuleComponent::create with the same
 * processor and type.
 */
#include "PluginEditor/ModulePanels.h"

#include "GUI/DirtComponent/DirtComponent.h"
#include "GUI/DruboModuleComponent/PlainModuleComponent.h"
#include "GUI/FormatComponent/FormatComponent.h"
#include "GUI/IRComponent/IRComponent.h"
#include "GUI/SpaceComponent/SpaceComponent.h"
#include "GUI/WidthComponent/WidthComponent.h"

std::unique_ptr<DruboModuleComponent> createModulePanel (QuarvoAudioProcessor& processor, PelboDspEffect::Type type)
{
    using Type = PelboDspEffect::Type;
    // The switch has no default, so any value outside the five listed types falls through to the
    // plain panel below rather than returning nothing.
    switch (type)
    {
        case Type::Format: return DruboModuleComponent::create<FormatComponent> (processor, type);
        case Type::Dirt: return DruboModuleComponent::create<DirtComponent> (processor, type);
        case Type::Width: return DruboModuleComponent::create<WidthComponent> (processor, type);
        case Type::IR: return DruboModuleComponent::create<IRComponent> (processor, type);
        case Type::Space: return DruboModuleComponent::create<SpaceComponent> (processor, type);
    }
    // Not a module: the plain panel, which stands any type.
    return DruboModuleComponent::create<PlainModuleComponent> (processor, type);
}
