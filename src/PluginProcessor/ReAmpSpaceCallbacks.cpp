#include "PluginProcessor/ParameterCallbacks.h"

// The ReAmp and Space modules' own controls.
//
// NOT WIRED YET. Until IRDspEffect and SpaceDspEffect replace their pass-through stand-ins in
// ModuleFactory, every callback here is bound to its parameter but leaves the module alone; only
// the processor's own part of "ir_bass_sep" (its dry-path alignment) already acts. Next to each
// callback stands, as code to put in place of the no-op, exactly what it must do to the module:
// the names are those of the modules' own classes (IRMixer, PhoneDist, MicMixer, MultiVerb,
// DuckerStereo); a name in [brackets] is another name the same field goes by. Whoever wires a
// module in fills its function below, reaches the module with
//     withModule<IRDspEffect> (p, Type::IR, [&] (IRDspEffect& reamp) { ... });
// (SpaceDspEffect and Type::Space likewise), computes what depends only on the value before that
// call, and gives the callbacks table test the module's class for its size.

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
