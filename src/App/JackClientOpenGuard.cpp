#include <jack/jack.h>

// The app's executable defines JACK's jack_client_open and exports it (see CMakeLists.txt), so
// that any library of its process that makes a JACK client by that name is refused: ALSA's JACK
// plug-in, loaded by an ALSA open the app's walk of ALSA's configuration did not take as leading
// to JACK (a copy of the plug-in under another name, a plug-in of another package that links
// JACK), or anything else. The device's own client is made through JACK's library as the app
// loads it, by its own handle (src/App/Jack/JackLibrary.cpp), which never finds this one: it stays
// the only JACK client of the process. Only the app has it: the tests make clients of their own.
extern "C" jack_client_t* jack_client_open (const char*, jack_options_t, jack_status_t* status, ...)
{
    if (status != nullptr)
        *status = static_cast<jack_status_t> (JackFailure | JackServerFailed);
    return nullptr;
}
