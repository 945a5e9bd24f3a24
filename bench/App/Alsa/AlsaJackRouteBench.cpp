#include "App/Alsa/AlsaJackRoute.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A configuration of about `definitions` PCM definitions, in threes: a hinted PCM, its route and
// an empty PCM down to a shared plug and bus, which end in no sound or, for every tenth, in
// ALSA's JACK PCM. What the hint list lists and the app's filter walks.
std::string routesConfiguration (int definitions)
{
    std::string text = "pcm.benchPlug { type plug slave.pcm \"benchBus\" }\n"
                       "pcm.benchBus { type route slave.pcm \"null\" ttable.0.0 1 ttable.1.1 1 }\n";
    for (int i = 0; i < definitions / 3; ++i)
    {
        const auto n = std::to_string (i);
        text += "pcm.benchOut" + n + " { type plug slave.pcm \"benchRoute" + n + "\" hint.description \"Bench out " + n
              + "\" }\npcm.benchRoute" + n + " { type route slave.pcm \"benchEnd" + n
              + "\" ttable.0.0 1 ttable.1.1 1 }\npcm.benchEnd" + n + " { type empty slave.pcm \""
              + (i % 10 == 0 ? "jack" : "benchPlug") + "\" }\n";
    }
    return text;
}

std::vector<std::string> hintedNames (int definitions)
{
    std::vector<std::string> names;
    for (int i = 0; i < definitions / 3; ++i)
        names.push_back ("benchOut" + std::to_string (i));
    return names;
}

// The app's walk over every hinted PCM of a configuration of range(0) definitions, read from
// text: with range(1) 1 as the app's hint list asks (one walk keeping what it learnt for the next
// name), with 0 each name walked afresh, as an open asks. Per listing.
void AlsaJackRouteWalk (benchmark::State& state)
{
    const auto definitions = (int) state.range (0);
    const auto text = "pcm.null { type null }\npcm.jack { type jack }\n" + routesConfiguration (definitions);
    snd_config_t* root = nullptr;
    snd_input_t* input = nullptr;
    if (snd_config_top (&root) < 0 || snd_input_buffer_open (&input, text.c_str(), (ssize_t) text.size()) < 0
        || snd_config_load (root, input) < 0)
    {
        state.SkipWithError ("the configuration could not be read");
        return;
    }
    snd_input_close (input);
    const auto names = hintedNames (definitions);

    int leadingToJack = 0;
    for (auto _ : state)
    {
        leadingToJack = 0;
        if (state.range (1) == 1)
        {
            AlsaJackRoute::PcmRoutes routes (root);
            for (const auto& name : names)
                leadingToJack += routes.leadsToJack (name.c_str()) ? 1 : 0;
        }
        else
            for (const auto& name : names)
                leadingToJack += AlsaJackRoute::pcmLeadsToJack (root, name.c_str()) ? 1 : 0;
    }
    state.counters["names"] = (double) names.size();
    state.counters["toJack"] = leadingToJack;
    snd_config_delete (root);
}

// ALSA's own hint list (range(1) 0) against the app's, which leaves out what leads to JACK
// (range(1) 1), with ALSA's configuration and range(0) definitions of the shape above in a file
// of their own, read through ALSA_CONFIG_PATH (each listing reads the files again; the app's
// filter walks ALSA's configuration as an open reads it). Per listing; "listed" is the length of
// the list.
void AlsaHintList (benchmark::State& state)
{
    const auto definitions = (int) state.range (0);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quarvo-bench-alsa-" + juce::String (definitions) + "-" + juce::String (::getpid()) + ".conf");
    if (! file.replaceWithText (routesConfiguration (definitions)))
    {
        state.SkipWithError ("the configuration file could not be written");
        return;
    }

    // This executable defines snd_device_name_hint (the app's); ALSA's own is the next one.
    using NameHint = int (int, const char*, void***);
    auto* const alsasOwn = reinterpret_cast<NameHint*> (dlsym (RTLD_NEXT, "snd_device_name_hint"));
    auto* const listing = state.range (1) == 1 ? &snd_device_name_hint : alsasOwn;

    const auto* wasSet = std::getenv ("ALSA_CONFIG_PATH");
    const std::string was = wasSet != nullptr ? wasSet : "";
    setenv ("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + file.getFullPathName().toStdString()).c_str(), 1);
    snd_config_update_free_global();

    int listed = 0;
    for (auto _ : state)
    {
        void** hints = nullptr;
        if (listing == nullptr || listing (-1, "pcm", &hints) < 0)
        {
            state.SkipWithError ("no hint list");
            break;
        }
        for (listed = 0; hints[listed] != nullptr; ++listed)
        {
        }
        snd_device_name_free_hint (hints);
    }
    state.counters["listed"] = listed;

    if (wasSet != nullptr)
        setenv ("ALSA_CONFIG_PATH", was.c_str(), 1);
    else
        unsetenv ("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
    file.deleteFile();
}
} // namespace

BENCHMARK (AlsaJackRouteWalk)->ArgsProduct ({ { 1500, 5000 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (AlsaHintList)->ArgsProduct ({ { 1500, 5000 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
