#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"

#include <memory>

class QuarvoAudioProcessor;

// The one place the editor makes its module panels: the panel of a module type, on the
// processor's records, in the module's colour.
std::unique_ptr<DruboModuleComponent> createModulePanel (QuarvoAudioProcessor& processor, PelboDspEffect::Type type);
