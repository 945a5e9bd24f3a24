#include "PluginEditor/ModulePanels.h"

#include "GUI/DruboModuleComponent/PlainModuleComponent.h"
#include "GUI/IRComponent/IRComponent.h"
#include "GUI/SpaceComponent/SpaceComponent.h"

std::unique_ptr<DruboModuleComponent> createModulePanel (QuarvoAudioProcessor& processor, PelboDspEffect::Type type)
{
    using Type = PelboDspEffect::Type;
    if (type == Type::IR)
        return DruboModuleComponent::create<IRComponent> (processor, type);
    if (type == Type::Space)
        return DruboModuleComponent::create<SpaceComponent> (processor, type);

    // The other modules show the plain panel until their own panels exist.
    return DruboModuleComponent::create<PlainModuleComponent> (processor, type);
}
