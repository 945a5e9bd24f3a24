#include "PluginEditor/ModulePanels.h"

#include "GUI/DruboModuleComponent/PlainModuleComponent.h"

std::unique_ptr<DruboModuleComponent> createModulePanel (QuarvoAudioProcessor& processor, PelboDspEffect::Type type)
{
    // Every module shows the plain panel until its own panel exists.
    return DruboModuleComponent::create<PlainModuleComponent> (processor, type);
}
