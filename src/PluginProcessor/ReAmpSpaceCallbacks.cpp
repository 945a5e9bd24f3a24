#include "PluginProcessor/ParameterCallbacks.h"

#include "DSP/ReAmp/IRDspEffect.h"

#include <cmath>

// The ReAmp and Space modules' own controls.
//
// The ReAmp callbacks act on IRDspEffect. The Space ones are NOT WIRED YET: until SpaceDspEffect
// replaces its pass-through stand-in in ModuleFactory, each is bound to its parameter but leaves
// the module alone. Next to each stands, as code to put in place of the no-op, exactly what it
// must do to the module: the names are those of the module's own classes (MultiVerb,
// DuckerStereo); a name in [brackets] is another name the same field goes by. Whoever wires the
// module in fills its function below, reaches the module with
//     withModule<SpaceDspEffect> (p, Type::Space, [&] (SpaceDspEffect& space) { ... });
// computes what depends only on the value before that call, and gives the callbacks table test
// the module's class for its size.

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
    // Every write below that covers the four MultiVerb units goes to them in the order low, mid,
    // high band, full band (space.forEachModeUnit, or bandUnits[0..2] then fullBandUnit), whatever
    // the module's mode and band switch.

    // Predelay: space.preDelayMs = (double) v;   // ms; the module glides to it
    if (id == "space_predelay")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Size, with s = 0.8 * v, r = 0.2 * std::pow (25.0, s / 100.0), q = v / 100, in each unit:
    //     hall.size = s; hall.needsUpdate = true;
    //     plate: room scale r and its recompute flag (the steps of Pelbo::ReverbFDN8::setRoomSize (s));
    //     spring.roomScale = r; spring.needsUpdate = true;
    //     slap: feedback of both delay lines = (slap.maxFeedbackPct * q + 0.0) / 100.0   (max 99)
    // v 0: hall 0, scale 0.2, feedback 0; v 50: 40, 0.7248, 0.495; v 100: 80, 2.6265, 0.99.
    if (id == "space_size")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Stereo, with w = v / 100:
    //     space.stereoWidth = w;
    //     in each unit: slap.setSpread ((double) v), which stores the stereo amount and recomputes
    //     from the stored time amount t: pan 20 - min (20, t) (Panner::setPanPct); left delay
    //     0 + (100 - 0) * t / 100 ms; right delay left + left * 0.1 * w; each glides over the
    //     slapback's ramp (jumps below one step, stays when unchanged).
    // t 50: left 50 ms, right 55 ms at v 100 and 52.5 ms at v 50, pan 0; t 10: pan 10.
    if (id == "space_stereo")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Duck: threshold t = v / 100 * (-48) dB (0 % 0 dB, 50 % -24 dB, 100 % -48 dB):
    //     space.ducker.thresholdDb = t;
    //     where the ducker has a knee: width = -(kneeFactor) * t; lower edge t - width / 2; upper
    //     edge t + width / 2 (this module's knee factor is 0: both edges at the threshold).
    if (id == "space_duck")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // The cuts of the reverb signal: the filter takes v Hz and recomputes its coefficients with
    // BiquadRBJ::calcCoeffs from its stored type, Q, gain and sample rate; its history stays.
    //     space.lowPass.setFreq ((double) v);    // "space_lowpass"
    //     space.highPass.setFreq ((double) v);   // "space_highpass"
    // The coefficient calculation holds the frequency below Nyquist, so 20 kHz at 32 kHz stays
    // stable; a low-pass below the high-pass is taken as it comes.
    if (id == "space_lowpass" || id == "space_highpass")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    return {};
}
