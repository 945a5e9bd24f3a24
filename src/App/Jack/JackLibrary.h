#pragma once

#include <jack/types.h>

// The JACK library as the app and its JACK helper reach it: loaded when asked for, by the name the
// framework loads it by, so that both share one copy (the app links no JACK library; a machine
// without one plays through ALSA). Only the calls they make themselves are looked up.
struct JackLibrary
{
    // The library, loaded on the first call; null where the machine has none.
    static const JackLibrary* get();

    // libjack reports a missing server on its error output, five lines each time anybody looks
    // for one; on a machine that plays through ALSA that is no error. (Connected, the framework
    // takes the library's reports itself and keeps them quiet in a release build.)
    static void quieten();

    jack_client_t* (*clientOpen) (const char* name, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
    jack_port_t* (*portRegister) (jack_client_t*, const char* name, const char* type, unsigned long flags,
                                  unsigned long bufferSize) = nullptr;
    int (*portUnregister) (jack_client_t*, jack_port_t*) = nullptr;
    const char* (*portName) (const jack_port_t*) = nullptr;
    int (*connect) (jack_client_t*, const char* source, const char* destination) = nullptr;
    int (*disconnect) (jack_client_t*, const char* source, const char* destination) = nullptr;
    const char** (*getPorts) (jack_client_t*, const char* namePattern, const char* typePattern,
                              unsigned long flags) = nullptr;
    void (*free) (void*) = nullptr;
    void (*setErrorFunction) (void (*) (const char*)) = nullptr;
    void (*setInfoFunction) (void (*) (const char*)) = nullptr;
};
