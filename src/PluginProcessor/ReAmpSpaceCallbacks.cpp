#include "PluginProcessor/ParameterCallbacks.h"

#include "DSP/ReAmp/IRDspEffect.h"
#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <cmath>

// The ReAmp and Space modules' own controls. Each computes what depends only on the value before
// it reaches its module.

namespace
{
// The room microphone's settings for a room distance in percent; they depend on the value only.
struct RoomMicrophone
{
    explicit RoomMicrophone (double d)
    {
        const double x = d / 100.0;
        // The level is worked in single precision: +6.5 dB at the far end.
        const float levelDb = (float) (6.5 * x);
        level = (double) std::pow (10.0f, 0.05f * levelDb);
        size = 0.25 * d + 25.0;
        time = d / 5.9 + 3.2;
        dampHz = 20000.0 / std::pow (50.0, x);
    }

    double level, size, time, dampHz;
};
} // namespace

ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::reAmp (QuarvoAudioProcessor& p,
                                                                         const juce::String& id)
{
    // Speaker: 0 none, 1 the mode's smaller speaker, 2 its larger one. A change between 1 and 2
    // cross-fades the two over 0.05 s; 0 fades the stage out to the unchanged input over 35 ms and
    // keeps the gains, so a later 1 fades back in on the smaller speaker.
    if (id == "ir_size")
        return [&p] (float v)
        {
            const int n = (int) std::nearbyint ((double) v);  // whole numbers, halves to even
            const float share = n == 2 ? 1.0f : 0.0f;
            withModule<IRDspEffect> (p, Type::IR, [n, share] (IRDspEffect& reamp)
            {
                auto& speakers = reamp.irMixer;
                speakers.smallGain.setGainLinear (1.0f - share);  // an unchanged target leaves a ramp alone
                speakers.largeGain.setGainLinear (share);
                speakers.setIsPowered (n != 0);
            });
        };

    if (id == "ir_drive")
        return [&p] (float v)
        {
            withModule<IRDspEffect> (p, Type::IR, [v] (IRDspEffect& reamp) { reamp.phoneDist.setIntensity ((double) v); });
        };

    if (id == "ir_near_dist")
        return [&p] (float v)
        {
            withModule<IRDspEffect> (p, Type::IR, [v] (IRDspEffect& reamp) { reamp.micMixer.setNearDistance ((double) v); });
        };

    // Room microphone: its level, then the room gain from the balance the other callback stored,
    // then the room reverb's size, time and damping.
    if (id == "ir_far_dist")
        return [&p] (float v)
        {
            const RoomMicrophone room ((double) v);
            withModule<IRDspEffect> (p, Type::IR, [&room] (IRDspEffect& reamp)
            {
                auto& mics = reamp.micMixer;
                mics.roomLevel = room.level;
                mics.roomGain.setGainLinear (mics.roomFactor * room.level * mics.micMix);
                mics.roomVerb.size = room.size;
                mics.roomVerb.time = room.time;
                mics.roomVerb.needsUpdate = true;
                mics.roomVerb.setDampHi (room.dampHz);
            });
        };

    // Close/room balance: either this or the room distance recomputes the room gain from what the
    // other stored, so it is roomFactor * roomLevel * micMix whichever changes last.
    if (id == "ir_near_far_mix")
        return [&p] (float v)
        {
            const double m = (double) v / 100.0;
            withModule<IRDspEffect> (p, Type::IR, [m] (IRDspEffect& reamp)
            {
                auto& mics = reamp.micMixer;
                mics.micMix = m;
                mics.roomGain.setGainLinear (mics.roomLevel * mics.roomFactor * m);
                mics.closeGain.setGainLinear (mics.closeFactor * (1.0 - m));
            });
        };

    // Bass through: the low crossover of the module's bass split and of the processor's matching
    // dry-path alignment; the high crossovers stay at 2000 Hz.
    if (id == "ir_bass_sep")
        return [&p] (float v)
        {
            auto* reamp = dynamic_cast<IRDspEffect*> (&p.getModule (Type::IR));
            setBassSplit (reamp != nullptr ? &reamp->bassSplitter : nullptr, p.bassThroughAlign, (double) v);
        };

    return {};
}

ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::space (QuarvoAudioProcessor& p,
                                                                         const juce::String& id)
{
    // Every write that covers the four MultiVerb units goes to them in the order low, mid, high
    // band, full band, whatever the module's mode and band switch, so a later switch finds the
    // setting in place.

    // The predelay target in ms; the module glides to it.
    if (id == "space_predelay")
        return [&p] (float v)
        {
            withModule<SpaceDspEffect> (p, Type::Space, [v] (SpaceDspEffect& space) { space.preDelayMs = (double) v; });
        };

    // The hall takes 0.8 times the size (0..80), the plate and the spring the room scale of that
    // (0.2 .. 2.6265), the slapback a feedback of up to its maximum (0..0.99).
    if (id == "space_size")
        return [&p] (float v)
        {
            const double hallSize = 0.8 * (double) v;
            const double roomScale = VazirEru::ReverbAlgo::sizeScale (hallSize);
            const double share = (double) v / 100.0;
            withModule<SpaceDspEffect> (p, Type::Space, [=] (SpaceDspEffect& space)
            {
                space.forEachModeUnit ([=] (MultiVerb& unit)
                {
                    unit.hall.size = hallSize;
                    unit.hall.needsUpdate = true;
                    // What ReverbFDN8::setRoomSize (hallSize) does, with the scale worked out once.
                    unit.plate.roomScale = roomScale;
                    unit.plate.needsUpdate = true;
                    unit.spring.roomScale = roomScale;
                    unit.spring.needsUpdate = true;
                    unit.slap.setFeedback (unit.slap.maxFeedbackPct * share / 100.0);
                });
            });
        };

    // The reverb's width and the slapback's spread; the slapback recomputes its delay times and
    // pan from the spread and its stored time.
    if (id == "space_stereo")
        return [&p] (float v)
        {
            withModule<SpaceDspEffect> (p, Type::Space, [v] (SpaceDspEffect& space)
            {
                space.stereoWidth = (double) v / 100.0;
                space.forEachModeUnit ([v] (MultiVerb& unit) { unit.slap.setSpread ((double) v); });
            });
        };

    // The ducker's threshold: 0 dB at 0 %, -48 dB at 100 %. Its knee is hard, so the threshold is
    // all it takes.
    if (id == "space_duck")
        return [&p] (float v)
        {
            const double thresholdDb = (double) v / 100.0 * -48.0;
            withModule<SpaceDspEffect> (p, Type::Space, [thresholdDb] (SpaceDspEffect& space)
            {
                space.ducker.thresholdDb = thresholdDb;
            });
        };

    // The cuts of the reverb signal: the filter takes the frequency and recomputes its
    // coefficients from its stored type, Q, gain and rate, held below Nyquist; its history stays.
    // A low-pass below the high-pass is taken as it comes.
    if (id == "space_lowpass")
        return [&p] (float v)
        {
            withModule<SpaceDspEffect> (p, Type::Space, [v] (SpaceDspEffect& space) { space.lowPass.setFreq ((double) v); });
        };
    if (id == "space_highpass")
        return [&p] (float v)
        {
            withModule<SpaceDspEffect> (p, Type::Space, [v] (SpaceDspEffect& space) { space.highPass.setFreq ((double) v); });
        };

    return {};
}
