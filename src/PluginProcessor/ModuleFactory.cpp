#include "PluginProcessor/ModuleFactory.h"

#include "DSP/Dirt/DirtDspEffect.h"
#include "DSP/Format/FormatDspEffect.h"
#include "DSP/ReAmp/IRDspEffect.h"
#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/Width/WidthDspEffect.h"

namespace ModuleFactory
{
// ---- The one place where the modules are made: one line per module ---------------------------
std::unique_ptr<PelboDspEffect> makeModule (PelboDspEffect::Type type)
{
    using Type = PelboDspEffect::Type;
    switch (type)
    {
        case Type::Format: return std::make_unique<FormatDspEffect>();
        case Type::Dirt:   return std::make_unique<DirtDspEffect>();
        case Type::IR:     return std::make_unique<IRDspEffect>();
        case Type::Width:  return std::make_unique<WidthDspEffect>();
        case Type::Space:  return std::make_unique<SpaceDspEffect>();
    }
    jassertfalse; // every type has its module above
    return {};
}
} // namespace ModuleFactory
