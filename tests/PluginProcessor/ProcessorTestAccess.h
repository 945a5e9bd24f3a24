#pragma once

#include "PluginProcessor/ModuleOrder.h"
#include "PluginProcessor/PluginProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>

// Every module type, in the default order.
inline constexpr PelboDspEffect::Type allModuleTypes[] = { PelboDspEffect::Type::Format, PelboDspEffect::Type::Dirt,
                                                           PelboDspEffect::Type::IR, PelboDspEffect::Type::Width,
                                                           PelboDspEffect::Type::Space };

// The processor's rack units and flags, for tests; a friend of the processor.
struct QuarvoAudioProcessorTestAccess
{
    using Processor = QuarvoAudioProcessor;
    using Type = PelboDspEffect::Type;

    // Publishes an order at once, as a finished reorder leaves it: the module type of each slot,
    // packed as the processor packs it.
    static void setSlotOrder (Processor& p, const std::array<Type, 5>& typeInSlot)
    {
        std::array<int, ModuleOrder::numSlots> types {};
        for (size_t slot = 0; slot < types.size(); ++slot)
            types[slot] = (int) typeInSlot[slot];
        p.slotOrder.store (ModuleOrder::pack (types));
    }

    static std::atomic<bool>& stateJustRestored (Processor& p) { return p.stateJustRestored; }

    // The thread the preferences and the preset library poll the disk on.
    static juce::Thread& watcherThread (Processor& p) { return p.fileWatcherThread; }

    static MultibandAlign& moduleAlign (Processor& p, Type type) { return p.moduleAligns[(size_t) type]; }
    static MultibandAlign& bassMonoAlign (Processor& p) { return p.bassMonoAlign; }
    static MultibandAlign& bassThroughAlign (Processor& p) { return p.bassThroughAlign; }
    static MultibandSplitter& masterCut (Processor& p) { return p.masterCutSplitter; }
    static MixableEffectBase& smoother (Processor& p) { return p.dynamicSmoother; }
    static MixableEffectBase& limiter (Processor& p) { return p.safetyLimiter; }

    // Linear targets of the master gains.
    static double inputGain (const Processor& p) { return p.inputGain.getGainLinear(); }
    static double outputGain (const Processor& p) { return p.outputGain.getGainLinear(); }
    static double gainLinkOffsetDb (const Processor& p) { return p.gainLinkOffsetDb; }

    // Everything of the master section that a callback may set, as raw bytes.
    template <typename AppendBytes>
    static void appendMasterSection (const Processor& p, AppendBytes&& append)
    {
        append (static_cast<const MixableEffectBase&> (p), sizeof (MixableEffectBase));
        append (p.inputGain, sizeof (p.inputGain));
        append (p.outputGain, sizeof (p.outputGain));
        append (p.masterCutSplitter, sizeof (p.masterCutSplitter));
        append (p.dynamicSmoother, sizeof (p.dynamicSmoother));
        append (p.safetyLimiter, sizeof (p.safetyLimiter));
        append (p.lastInputGainDb, sizeof (p.lastInputGainDb));
        append (p.lastOutputGainDb, sizeof (p.lastOutputGainDb));
        append (p.gainLinkOffsetDb, sizeof (p.gainLinkOffsetDb));
        append (p.masterBypass, sizeof (p.masterBypass));
        append (p.hostBypass, sizeof (p.hostBypass));
    }
};
