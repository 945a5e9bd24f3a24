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
    { "a hw PCM", "", "hw:0", false },
    { "a default on a card",
      "pcm.!default { type plug slave.pcm \"mixed\" }\npcm.mixed { type dmix ipc_key 1024 slave.pcm \"hw:0\" }", "default",
      false },
    { "a loop of names", "pcm.ping { type plug slave.pcm \"pong\" }\npcm.pong { type plug slave.pcm \"ping\" }", "ping",
      false },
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
    // In the test's own HOME; ALSA reads the user's file again only once its configuration is let go.
    const struct UsersAlsaFile
    {
        juce::File file { "~/.asoundrc" };
        ~UsersAlsaFile()
        {
            file.deleteFile();
            snd_config_update_free_global();
        }
    } asoundrc;
    ASSERT_TRUE (asoundrc.file.replaceWithText ("pcm.!default { type plug slave.pcm \"jack\" }\n"));
    snd_config_update_free_global();

    EXPECT_TRUE (AlsaJackRoute::pcmLeadsToJack ("default"));
    snd_pcm_t* pcm = nullptr;
    EXPECT_EQ (snd_pcm_open (&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), -ENODEV);

    juce::StringArray outputs, inputs;
    scanAndOpenTheDefault (outputs, inputs);
    EXPECT_FALSE (outputs.contains ("Default ALSA Output")) << outputs.joinIntoString (" | ");
    expectNoJackClientMade();
}
} // namespace
