#include "App/Alsa/AlsaJackRoute.h"

#include "support/PrivateSharedMemory.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// A configuration of ALSA's made from text, as ALSA reads its files.
struct AlsaConfigText
{
    explicit AlsaConfigText (const std::string& text)
    {
        snd_input_t* input = nullptr;
        if (snd_config_top (&root) < 0 || snd_input_buffer_open (&input, text.c_str(), (ssize_t) text.size()) < 0)
            return;
        loaded = snd_config_load (root, input) >= 0;
        snd_input_close (input);
    }

    ~AlsaConfigText()
    {
        if (root != nullptr)
            snd_config_delete (root);
    }

    AlsaConfigText (const AlsaConfigText&) = delete;
    AlsaConfigText& operator= (const AlsaConfigText&) = delete;

    snd_config_t* root = nullptr;
    bool loaded = false;
};

// The JACK plug-in's own PCM, as Debian's libasound2-plugins defines it, and ALSA's own plug and hw
// PCMs (trimmed), beside which each case's own lines are read.
const std::string alsaBesideTheCases = R"(
defaults.namehint.basic on
pcm.jack {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
    capture_ports { 0 system:capture_1 1 system:capture_2 }
    hint { show { @func refer name defaults.namehint.basic } description "JACK Audio Connection Kit" }
}
pcm.plug {
    @args [ SLAVE ]
    @args.SLAVE { type string }
    type plug
    slave.pcm $SLAVE
}
pcm.hw {
    @args [ CARD DEV ]
    @args.CARD { type string default 0 }
    @args.DEV { type integer default 0 }
    type hw
    card $CARD
    device $DEV
}
)";

// A chain of named PCMs, "<prefix>0" to "<prefix><count - 1>", each the next one's plug, the last
// taking the PCM named last as its slave.
std::string namedChain (const std::string& prefix, int count, const std::string& last)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "pcm." + prefix + std::to_string (i) + " { type plug slave.pcm \""
              + (i + 1 < count ? prefix + std::to_string (i + 1) : last) + "\" }\n";
    return text;
}

// A PCM "nested" of this many plugs each holding the next inline, the innermost of the type given.
std::string inlineSlaves (int levels, const std::string& innermost)
{
    std::string text = "pcm.nested ";
    for (int i = 0; i < levels; ++i)
        text += "{ type plug slave.pcm ";
    text += "{ type " + innermost + " }";
    for (int i = 0; i < levels; ++i)
        text += " }";
    return text + "\n";
}

// A multi whose bindings, written before its slaves, name each of this many slaves, the last of
// which is the PCM given; the others are cards, each its own.
std::string multiOfSlaves (int count, const std::string& last)
{
    std::string text = "pcm.wide { type multi\n";
    for (int i = 0; i < count; ++i)
        text += "bindings." + std::to_string (i) + " { slave s" + std::to_string (i) + " channel 0 }\n";
    for (int i = 0; i < count; ++i)
        text += "slaves.s" + std::to_string (i) + " { pcm \"" + (i + 1 < count ? "hw:" + std::to_string (i) : last)
              + "\" channels 1 }\n";
    return text + "}\n";
}

// A hinted PCM of the user's that leads to the plug-in's PCM through plug, route, hooks and empty.
const std::string studioOutToJack = R"(
pcm.studio { type plug slave.pcm "studioRoute" hint.description "Studio out" }
pcm.studioRoute { type route slave.pcm "studioHooks" ttable.0.0 1 ttable.1.1 1 }
pcm.studioHooks { type hooks slave.pcm "studioEmpty" }
pcm.studioEmpty { type empty slave.pcm "jack" }
)";

struct RouteCase
{
    const char* what;
    std::string configuration; // read after alsaBesideTheCases
    const char* pcmName;
    bool leadsToJack;
};

const RouteCase routeCases[] = {
    { "the plug-in's own PCM", "", "jack", true },
    { "the plug-in's PCM through ALSA's plug, by its arguments", "", "plug:jack", true },
    { "a default redirected to it through plug and asym",
      "pcm.!default { type plug slave.pcm \"duplex\" }\n"
      "pcm.duplex { type asym playback.pcm \"jack\" capture.pcm \"hw:0\" }",
      "default", true },
    { "a name that only refers to it", "pcm.myJack \"jack\"", "myJack", true },
    { "a slave named as a pcm_slave definition",
      "pcm_slave.toJack { pcm \"jack\" rate 48000 }\npcm.resampled { type rate slave \"toJack\" }", "resampled", true },
    { "one of a multi's slaves",
      "pcm.both { type multi slaves.a.pcm \"hw:0\" slaves.a.channels 2 slaves.b.pcm \"jack\" slaves.b.channels 2 "
      "bindings.0 { slave a channel 0 } bindings.1 { slave b channel 0 } }",
      "both", true },
    { "a multi's slave named as a pcm_slave definition",
      "pcm_slave.toJack { pcm \"jack\" channels 2 }\npcm.named { type multi slaves.a \"toJack\" bindings.0 { slave a channel 0 } }",
      "named", true },
    { "an inline slave of the type", "pcm.inline { type plug slave.pcm { type jack playback_ports { 0 x:y } } }", "inline", true },
    { "five named PCMs down to a PCM of the type",
      "pcm.!default { type plug slave.pcm \"e1\" }\npcm.e1 { type empty slave.pcm \"e2\" }\n"
      "pcm.e2 { type empty slave.pcm \"e3\" }\npcm.e3 { type empty slave.pcm \"myj\" }\n"
      "pcm.myj { type jack playback_ports { 0 system:playback_1 } }",
      "default", true },
    { "a usual chain: rate, softvol, plug, the plug-in's PCM",
      "pcm.!default { type plug slave.pcm \"rated\" }\npcm.rated { type rate slave.pcm \"soft\" }\n"
      "pcm.soft { type softvol slave.pcm \"plugged\" control { name \"Soft\" card 0 } }\n"
      "pcm.plugged { type plug slave.pcm \"jack\" }",
      "default", true },
    { "a hinted PCM through plug, route, hooks and empty", studioOutToJack, "studio", true },
    { "200 levels of inline slaves", inlineSlaves (200, "jack"), "nested", true },
    { "the last of a multi's 70 slaves, its bindings written first", multiOfSlaves (70, "jack"), "wide", true },
    { "a type that loads the plug-in under another name",
      "pcm_type.myjack { lib \"/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_jack.so\" open \"_snd_pcm_jack_open\" }\n"
      "pcm.renamed { type myjack }",
      "renamed", true },
    { "a type opened by the plug-in's entry", "pcm_type.other { open \"_snd_pcm_jack_open\" }\npcm.o { type other }", "o",
      true },
    { "a type loading the plug-in's file", "pcm_type.other { lib \"libasound_module_pcm_jack.so\" }\npcm.o { type other }",
      "o", true },
    { "the type \"jack\" loaded from elsewhere",
      "pcm_type.jack { lib \"libasound_module_pcm_other.so\" open \"_snd_pcm_other_open\" }", "jack", false },
    { "an asym's playback named as a pcm_slave definition",
      "pcm_slave.toJack { pcm \"jack\" }\npcm.split { type asym playback \"toJack\" capture.pcm \"hw:0\" }", "split", true },
    { "the PulseAudio plug-in's fallback", "pcm.pulsed { type pulse fallback \"jack\" }", "pulsed", true },
    { "the A52 plug-in's slave", "pcm.encoded { type a52 slavepcm \"jack\" }", "encoded", true },
    { "the 65 named PCMs in a row that ALSA opens, down to a card", namedChain ("c", 64, "hw:0"), "c0", false },
    { "a chain of named PCMs longer than ALSA opens (taken as JACK)", namedChain ("c", 65, "hw:0"), "c0", true },
    { "a hw PCM", "", "hw:0", false },
    { "a usual chain down to a card",
      "pcm.!default { type plug slave.pcm \"rated\" }\npcm.rated { type rate slave.pcm \"soft\" }\n"
      "pcm.soft { type softvol slave.pcm \"plugged\" control { name \"Soft\" card 0 } }\n"
      "pcm.plugged { type plug slave.pcm \"mixed\" }\n"
      "pcm.mixed { type dmix ipc_key 1024 slave { pcm \"hw:0\" channels 2 } }",
      "default", false },
    { "a multi of 70 slaves on cards", multiOfSlaves (70, "hw:0"), "wide", false },
    { "a multi of more slaves than the walk follows (taken as JACK)", multiOfSlaves (5000, "hw:0"), "wide", true },
    { "200 levels of inline slaves down to a PCM of no sound", inlineSlaves (200, "null"), "nested", false },
    { "inline slaves nested deeper than the walk follows (taken as JACK)", inlineSlaves (1000, "null"), "nested", true },
    { "a default on a card",
      "pcm.!default { type plug slave.pcm \"mixed\" }\npcm.mixed { type dmix ipc_key 1024 slave.pcm \"hw:0\" }", "default",
      false },
    { "a loop of names (ALSA does not open it either: refusing it costs nothing)",
      "pcm.ping { type plug slave.pcm \"pong\" }\npcm.pong { type plug slave.pcm \"ping\" }", "ping", true },
    { "a name the configuration does not have", "", "nowhere", false },
    { "an empty name", "", "", false },
};

TEST (AlsaJackRoute, TellsThePcmsThatLeadToJackInAConfiguration)
{
    for (const auto& routeCase : routeCases)
    {
        SCOPED_TRACE (routeCase.what);
        AlsaConfigText config (alsaBesideTheCases + routeCase.configuration);
        ASSERT_TRUE (config.loaded);
        EXPECT_EQ (AlsaJackRoute::pcmLeadsToJack (config.root, routeCase.pcmName), routeCase.leadsToJack)
            << "PCM \"" << routeCase.pcmName << "\"";

        // As a hint list asks, the second answer from what the first walk kept.
        AlsaJackRoute::PcmRoutes routes (config.root);
        for (const auto* ask : { "first", "again" })
            EXPECT_EQ (routes.leadsToJack (routeCase.pcmName), routeCase.leadsToJack) << ask;
    }
}

bool jackPluginMapped()
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find ("libasound_module_pcm_jack") != std::string::npos)
            return true;
    return false;
}

std::string jackStoreOfThisUser()
{
    return "/dev/shm/jack_db-" + std::to_string (geteuid());
}

// ALSA's JACK plug-in installed (Debian's libasound2-plugins), the framework's ALSA type, which the
// app's device manager makes before the app can do anything, neither lists nor opens a PCM that
// leads to JACK: no JACK client is made in the process (the plug-in is never loaded, JACK's store
// never made), whatever the default leads to.
class AlsaWithJackPlugIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JACK's store is looked for in this process's own /dev/shm.
        if (! testsupport::jackKeptPrivateForCase())
            return;
        if (! AlsaJackRoute::pcmLeadsToJack ("jack"))
            GTEST_SKIP() << "ALSA has no PCM \"jack\" here: ALSA's JACK plug-in (Debian's libasound2-plugins) is not installed";
        ASSERT_FALSE (jackPluginMapped()) << "ALSA's JACK plug-in was loaded before the case";
        // Run with the whole binary in one process, an earlier case's JACK program may have made it.
        storeWasThere = juce::File (jackStoreOfThisUser()).exists();
    }

    void expectNoJackClientMade()
    {
        EXPECT_FALSE (jackPluginMapped()) << "ALSA's JACK plug-in was loaded into the process";
        EXPECT_TRUE (storeWasThere || ! juce::File (jackStoreOfThisUser()).exists()) << "JACK's library made its store";
    }

    bool storeWasThere = false;

    // The user's ALSA file, in the test's own HOME, read from here on; ALSA reads it again only
    // once its configuration is let go.
    bool useUsersAlsaFile (const std::string& text)
    {
        const auto written = usersAlsaFile.replaceWithText (text);
        snd_config_update_free_global();
        return written;
    }

    void TearDown() override
    {
        if (usersAlsaFile.existsAsFile())
        {
            usersAlsaFile.deleteFile();
            snd_config_update_free_global();
        }
    }

    const juce::File usersAlsaFile { "~/.asoundrc" };

    static void scanAndOpenTheDefault (juce::StringArray& outputs, juce::StringArray& inputs)
    {
        std::unique_ptr<juce::AudioIODeviceType> alsa (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
        ASSERT_NE (alsa, nullptr);
        alsa->scanForDevices();
        outputs = alsa->getDeviceNames (false);
        inputs = alsa->getDeviceNames (true);
        // As the device manager does for its default device: the device opens its PCMs as it is made.
        if (! outputs.isEmpty())
            std::unique_ptr<juce::AudioIODevice> (alsa->createDevice (outputs[alsa->getDefaultDeviceIndex (false)],
                                                                      inputs[alsa->getDefaultDeviceIndex (true)]));
    }
};

TEST_F (AlsaWithJackPlugIn, TheFrameworksTypeListsNoPcmLeadingToJackAndItsOpenIsRefused)
{
    juce::StringArray outputs, inputs;
    scanAndOpenTheDefault (outputs, inputs);
    EXPECT_FALSE (outputs.contains ("JACK Audio Connection Kit")) << outputs.joinIntoString (" | ");
    EXPECT_FALSE (inputs.contains ("JACK Audio Connection Kit")) << inputs.joinIntoString (" | ");

    void** hints = nullptr;
    ASSERT_EQ (snd_device_name_hint (-1, "pcm", &hints), 0);
    for (auto** hint = hints; *hint != nullptr; ++hint)
    {
        auto* name = snd_device_name_get_hint (*hint, "NAME");
        EXPECT_FALSE (AlsaJackRoute::pcmLeadsToJack (name)) << "hint " << name;
        std::free (name);
    }
    snd_device_name_free_hint (hints);

    for (const auto stream : { SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE })
    {
        snd_pcm_t* pcm = reinterpret_cast<snd_pcm_t*> (this);
        EXPECT_EQ (snd_pcm_open (&pcm, "jack", stream, SND_PCM_NONBLOCK), -ENODEV);
        EXPECT_EQ (pcm, nullptr);
        EXPECT_EQ (snd_pcm_open (&pcm, "plug:jack", stream, SND_PCM_NONBLOCK), -ENODEV);
    }
    expectNoJackClientMade();
}

TEST_F (AlsaWithJackPlugIn, ADefaultTheUserLedToJackIsNeitherOpenedNorPickedByTheFramework)
{
    // Through five named PCMs, the last of the type "jack".
    ASSERT_TRUE (useUsersAlsaFile ("pcm.!default { type plug slave.pcm \"e1\" }\n"
                                   "pcm.e1 { type empty slave.pcm \"e2\" }\npcm.e2 { type empty slave.pcm \"e3\" }\n"
                                   "pcm.e3 { type empty slave.pcm \"myj\" }\n"
                                   "pcm.myj { type jack playback_ports { 0 system:playback_1 1 system:playback_2 } }\n"));

    EXPECT_TRUE (AlsaJackRoute::pcmLeadsToJack ("default"));
    snd_pcm_t* pcm = nullptr;
    EXPECT_EQ (snd_pcm_open (&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), -ENODEV);

    juce::StringArray outputs, inputs;
    scanAndOpenTheDefault (outputs, inputs);
    EXPECT_FALSE (outputs.contains ("Default ALSA Output")) << outputs.joinIntoString (" | ");
    expectNoJackClientMade();
}

TEST_F (AlsaWithJackPlugIn, AHintedPcmOfTheUsersIsListedOnlyWhereItDoesNotLeadToJack)
{
    // Two of the same shape, the one down to ALSA's JACK PCM, the other to a PCM of no sound.
    ASSERT_TRUE (useUsersAlsaFile (studioOutToJack + R"(
pcm.quietOut { type plug slave.pcm "quietRoute" hint.description "Quiet out" }
pcm.quietRoute { type route slave.pcm "quietHooks" ttable.0.0 1 ttable.1.1 1 }
pcm.quietHooks { type hooks slave.pcm "quietEmpty" }
pcm.quietEmpty { type empty slave.pcm "null" }
)"));

    juce::StringArray hinted;
    void** hints = nullptr;
    ASSERT_EQ (snd_device_name_hint (-1, "pcm", &hints), 0);
    for (auto** hint = hints; *hint != nullptr; ++hint)
    {
        auto* name = snd_device_name_get_hint (*hint, "NAME");
        hinted.add (name != nullptr ? name : "");
        std::free (name);
    }
    snd_device_name_free_hint (hints);
    EXPECT_FALSE (hinted.contains ("studio")) << hinted.joinIntoString (" | ");
    EXPECT_TRUE (hinted.contains ("quietOut")) << hinted.joinIntoString (" | ");

    juce::StringArray outputs, inputs;
    scanAndOpenTheDefault (outputs, inputs);
    EXPECT_FALSE (outputs.contains ("Studio out")) << outputs.joinIntoString (" | ");
    EXPECT_FALSE (inputs.contains ("Studio out")) << inputs.joinIntoString (" | ");
    EXPECT_TRUE (outputs.contains ("Quiet out")) << outputs.joinIntoString (" | ");
    expectNoJackClientMade();
}
} // namespace
