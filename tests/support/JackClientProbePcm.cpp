#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <jack/jack.h>

#include <cerrno>
#include <cstdio>

// An ALSA PCM plug-in of the tests' own (built apart, loaded by ALSA through a pcm_type
// definition), standing for any plug-in whose open makes a JACK client in the process that opens
// it, as ALSA's JACK plug-in does, by the process's jack_client_open: a copy of it under another
// name, or a plug-in of another package. Its open makes the client "alsa-plugin-client" on the default
// server, adds what that gave ("joined" or "refused") as a line to the file its definition names
// as "result", lets the client go, and opens no PCM.
extern "C" SND_PCM_PLUGIN_DEFINE_FUNC (quarvoprobe)
{
    (void) pcmp;
    (void) name;
    (void) root;
    (void) stream;
    (void) mode;

    snd_config_t* result = nullptr;
    const char* resultPath = nullptr;
    if (snd_config_search (conf, "result", &result) < 0 || snd_config_get_string (result, &resultPath) < 0)
        return -EINVAL;

    jack_status_t status {};
    auto* client = jack_client_open ("alsa-plugin-client", JackNoStartServer, &status);
    if (auto* file = std::fopen (resultPath, "a"))
    {
        std::fputs (client != nullptr ? "joined\n" : "refused\n", file);
        std::fclose (file);
    }
    if (client != nullptr)
        jack_client_close (client);
    return -ENODEV;
}

extern "C"
{
    SND_PCM_PLUGIN_SYMBOL (quarvoprobe)
}
