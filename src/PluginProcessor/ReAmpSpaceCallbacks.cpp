#include "PluginProcessor/ParameterCallbacks.h"

#include "DSP/Space/SpaceDspEffect.h"
#include "DSP/dsp_core/ReverbMath.h"

// The ReAmp and Space modules' own controls. The Space module's act (space, below).
//
// ReAmp: NOT WIRED YET. Until IRDspEffect replaces its pass-through stand-in in ModuleFactory,
// every ReAmp callback here is bound to its parameter but leaves the module alone; only the
// processor's own part of "ir_bass_sep" (its dry-path alignment) already acts. Next to each
// callback stands, as code to put in place of the no-op, exactly what it must do to the module:
// the names are those of the module's own classes (IRMixer, PhoneDist, MicMixer); a name in
// [brackets] is another name the same field goes by. Whoever wires the module in fills its
// function below, reaches the module with
//     withModule<IRDspEffect> (p, Type::IR, [&] (IRDspEffect& reamp) { ... });
// as the Space callbacks do, computes what depends only on the value before that call, and gives
// the callbacks table test the module's class for its size.

ParameterTable::Callback QuarvoAudioProcessor::ParameterCallbacks::reAmp (QuarvoAudioProcessor& p,
                                                                         const juce::String& id)
{
    // Speaker: 0 none, 1 the mode's first (smaller) response, 2 its second (larger).
    //     const int n = (int) std::nearbyint ((double) v);   // whole numbers, halves to even
    //     const double share = n == 2 ? 1.0 : 0.0;
    //     in this order, on reamp.irMixer:
    //         speakerMix = share;                          // where the stage keeps that field
    //         smallGain.setGainLinear ((float) (1.0 - share));   // [gainA]  0.05 s linear ramp; an
    //         largeGain.setGainLinear ((float) share);           // [gainB]  unchanged target stays
    //         irMixer.setIsPowered (n != 0);               // 35 ms fade to the unchanged input
    //     n = 0: off, gains 1 and 0 (kept, so a later 1 fades back in on the first response);
    //     n = 1: on, 1 and 0; n = 2: on, 0 and 1 (1 <-> 2 crossfades the convolutions over 0.05 s).
    if (id == "ir_size")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Drive: reamp.phoneDist.setIntensity ((double) v), which sets the stage's mix to
    // 100 * (d / 100)^0.3 %, its drive to 0.95 * d and its blend to sqrt (0.95 * d / 100).
    if (id == "ir_drive")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Close microphone: reamp.micMixer.setNearDistance ((double) v): close reverb [nearVerb]
    // size d / 3, time 0.6 * d / 25, needsUpdate; damping 20000 / 10^(d / 100) Hz; mix
    // 50 * (d / 100)^0.3 % (no reverb at 0).
    if (id == "ir_near_dist")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Room microphone, computed once before the module is reached, with d = v, x = d / 100:
    //     const float levelDb = (float) (6.5 * x);
    //     const double level = (double) std::pow (10.0f, 0.05f * levelDb);   // single precision
    //     const double size = 0.25 * d + 25.0;
    //     const double time = d / 5.9 + 3.2;
    //     const double dampHz = 20000.0 / std::pow (50.0, x);
    //     in this order, on reamp.micMixer:
    //         roomLevel = level;                                           // [farLevel]
    //         roomGain.setGainLinear (roomFactor * level * micMix);        // [farGain = farTrim * L * nearFarMix]
    //         roomVerb.size = size; roomVerb.time = time; roomVerb.needsUpdate = true;   // [farVerb]
    //         roomVerb.setDampHi (dampHz);
    //     d 0: level 1.0, size 25, time 3.2 (208 ms), 20000 Hz; d 50: 1.4537845 (+3.25 dB),
    //     37.5, 11.6746 (758.85 ms), 2828.43 Hz; d 100: 2.1134892 (+6.5 dB), 50, 20.1492
    //     (1309.69 ms), 400 Hz. roomFactor is 0.6309573650360107 (-4 dB held in float).
    if (id == "ir_far_dist")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Close/room balance, with m = v / 100, in this order on reamp.micMixer (no ramps):
    //     micMix = m;                                                  // [nearFarMix]
    //     roomGain.setGainLinear (roomLevel * roomFactor * m);         // [farGain = farLevel * farTrim * m]
    //     closeGain.setGainLinear (closeFactor * (1.0 - m));           // [nearGain = nearTrim * (1 - m)]
    // Either of this and the room distance recomputes the room gain from what the other stored,
    // so it is roomFactor * roomLevel * micMix whichever changes last. m 0: room gain 0.
    if (id == "ir_near_far_mix")
        return [&p] (float v) { juce::ignoreUnused (p, v); };

    // Bass through: the low crossover of the module's bass split and of the processor's matching
    // dry-path alignment (the latter acts already). Module part, in place of the null splitter:
    //     &reamp.bassSplitter   (setLoFreq: both Linkwitz-Riley sections and the all-pass at the
    //                            low crossover; the high crossover stays at 2000 Hz)
    if (id == "ir_bass_sep")
        return [&p] (float v) { setBassSplit (nullptr, p.bassThroughAlign, (double) v); };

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
