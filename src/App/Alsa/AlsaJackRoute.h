#pragma once

#include <alsa/asoundlib.h>

// ALSA's JACK plug-in (Debian's libasound2-plugins) gives ALSA PCMs whose open loads JACK's library
// into the app's process and makes a JACK client there, on the thread that opens it: around the
// app's own JACK device, whose client must be the only one of the process, and on the message
// thread, which a JACK server that does not answer would hold. So the app defines the two ALSA
// entry points the framework's ALSA type calls (see AlsaJackRoute.cpp): the device hints leave
// such PCMs out, and an open of one (the default included, where it leads there) is refused.
namespace AlsaJackRoute
{
// Whether the PCM of this name (with its arguments, "plug:jack" say) leads to JACK in the given
// configuration: its definition, or one it takes as a slave (a slave's pcm, playback.pcm and
// capture.pcm, slaves.*.pcm, a pcm_slave definition named, a name referred to), followed a bounded
// number of steps, has the type "jack". A name the configuration does not define does not.
bool pcmLeadsToJack (snd_config_t* root, const char* pcmName);

// The same in ALSA's configuration as an open reads it now.
bool pcmLeadsToJack (const char* pcmName);
} // namespace AlsaJackRoute
