#include "PluginProcessor/ModuleFactory.h"

#include "DSP/Dirt/DirtDspEffect.h"
#include "DSP/Format/FormatDspEffect.h"
#include "DSP/ReAmp/IRDspEffect.h"
#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/Width/WidthDspEffect.h"

namespace ModuleFactory
{
namespace
{
// Holds a place in the rack for a module whose processing is not built yet: powered, mixed and
// metered like any module, it passes its input through unchanged and ignores its settings.
class PassThroughModule final : public PelboDspEffect
{
public:
    explicit PassThroughModule (Type moduleType) noexcept : type (moduleType) {}

    void processBuffer (double**, int, int) override {}
    Type getType() const override { return type; }

protected:
    void initialize (double, int, int) override {}

private:
    const Type type;
};
} // namespace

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
    jassertfalse;
    return std::make_unique<PassThroughModule> (type);
}

bool isStandIn (const PelboDspEffect& module) noexcept
{
    return dynamic_cast<const PassThroughModule*> (&module) != nullptr;
}
} // namespace ModuleFactory
