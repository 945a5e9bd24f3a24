#include "PluginEditor/ModulePanels.h"

#include "GUI/DirtComponent/DirtComponent.h"
#include "GUI/DruboModuleComponent/PlainModuleComponent.h"
#include "GUI/FormatComponent/FormatComponent.h"
#include "GUI/WidthComponent/WidthComponent.h"

std::unique_ptr<DruboModuleComponent> createModulePanel (QuarvoAudioProcessor& processor, PelboDspEffect::Type type)
{
    using Type = PelboDspEffect::Type;
    switch (type)
    {
        case Type::Format: return DruboModuleComponent::create<FormatComponent> (processor, type);
        case Type::Dirt: return DruboModuleComponent::create<DirtComponent> (processor, type);
        case Type::Width: return DruboModuleComponent::create<WidthComponent> (processor, type);
        case Type::IR:
        case Type::Space: break;
    }
    // The plain panel until the module's own panel exists.
    return DruboModuleComponent::create<PlainModuleComponent> (processor, type);
}
