#pragma once

#include <alsa/asoundlib.h>

#include <memory>

// ALSA's JACK plug-in (Debian's libasound2-plugins) gives ALSA PCMs whose open loads JACK's library
// into the app's process and makes a JACK client there, on the thread that opens it: around the
// app's own JACK device, whose client must be the only one of the process, and on the message
// thread, which a JACK server that does not answer would hold. So the app defines the two ALSA
// entry points the framework's ALSA type calls (see AlsaJackRoute.cpp): the device hints leave
// such PCMs out, and an open of one (the default included, where it leads there) is refused.
namespace AlsaJackRoute
{
// Whether the PCM of this name (with its arguments, "plug:jack" say) leads to JACK in the given
// configuration, followed as an open follows it: a name to its definition, a definition to what
// it opens (its slave, an asym's playback and capture, a multi's slaves, a pcm_slave definition
// named there, the PulseAudio plug-in's fallback, the A52 plug-in's slave PCM), down to a
// definition whose type ALSA would open through its JACK plug-in. A walk that cannot finish
// within its bounds (a loop of names, more named PCMs in a row than ALSA opens, nesting or
// breadth no real set-up has) is taken as leading to JACK. A name the configuration does not
// define does not.
bool pcmLeadsToJack (snd_config_t* root, const char* pcmName);

// The same in ALSA's configuration as an open reads it now.
bool pcmLeadsToJack (const char* pcmName);

// The same for many names in one configuration, a hint list's: each definition is walked once for
// all of them. The configuration must outlive it.
class PcmRoutes
{
public:
    explicit PcmRoutes (snd_config_t* root);
    ~PcmRoutes();
    PcmRoutes (const PcmRoutes&) = delete;
    PcmRoutes& operator= (const PcmRoutes&) = delete;

    bool leadsToJack (const char* pcmName);

private:
    struct Walk;
    std::unique_ptr<Walk> walk;
};
} // namespace AlsaJackRoute
