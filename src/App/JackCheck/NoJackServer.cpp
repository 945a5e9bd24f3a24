// A JACK library with no server behind it: built as a shared library that names itself
// libjack.so.0, for a run of the app that gives JACK up before the framework first looks for it
// (a server that did not answer the app's first look, or a store the JACK library cannot use).
// Loaded first, it is the library the framework then finds by that name, for the rest of the run:
// every look finds no server at once, touches no store and waits on nobody. These are the calls
// the framework makes, each failing as without a server.
#include <jack/jack.h>

#include <cstdarg>

extern "C"
{
jack_client_t* jack_client_open (const char*, jack_options_t, jack_status_t* status, ...)
{
    if (status != nullptr)
        *status = (jack_status_t) (JackFailure | JackServerFailed);
    return nullptr;
}

int jack_client_close (jack_client_t*) { return -1; }
int jack_activate (jack_client_t*) { return -1; }
int jack_deactivate (jack_client_t*) { return -1; }
jack_nframes_t jack_get_buffer_size (jack_client_t*) { return 0; }
jack_nframes_t jack_get_sample_rate (jack_client_t*) { return 0; }
void jack_on_shutdown (jack_client_t*, JackShutdownCallback, void*) {}
void jack_on_info_shutdown (jack_client_t*, JackInfoShutdownCallback, void*) {}
void* jack_port_get_buffer (jack_port_t*, jack_nframes_t) { return nullptr; }
jack_nframes_t jack_port_get_total_latency (jack_client_t*, jack_port_t*) { return 0; }
jack_port_t* jack_port_register (jack_client_t*, const char*, const char*, unsigned long, unsigned long) { return nullptr; }
int jack_port_unregister (jack_client_t*, jack_port_t*) { return -1; }
void jack_set_error_function (void (*) (const char*)) {}
void jack_set_info_function (void (*) (const char*)) {}
int jack_set_process_callback (jack_client_t*, JackProcessCallback, void*) { return -1; }
const char** jack_get_ports (jack_client_t*, const char*, const char*, unsigned long) { return nullptr; }
int jack_connect (jack_client_t*, const char*, const char*) { return -1; }
int jack_disconnect (jack_client_t*, const char*, const char*) { return -1; }
const char* jack_port_name (const jack_port_t*) { return ""; }
int jack_set_port_connect_callback (jack_client_t*, JackPortConnectCallback, void*) { return -1; }
jack_port_t* jack_port_by_id (jack_client_t*, jack_port_id_t) { return nullptr; }
int jack_port_connected (const jack_port_t*) { return 0; }
int jack_port_connected_to (const jack_port_t*, const char*) { return 0; }
int jack_set_xrun_callback (jack_client_t*, JackXRunCallback, void*) { return -1; }
int jack_port_flags (const jack_port_t*) { return 0; }
jack_port_t* jack_port_by_name (jack_client_t*, const char*) { return nullptr; }
void jack_free (void*) {}
}
