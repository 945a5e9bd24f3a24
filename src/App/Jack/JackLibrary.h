#pragma once

#include <jack/types.h>

// The JACK library as the app's device and its JACK helper reach it: loaded when first asked for
// (the app links no JACK library; a machine without one plays through ALSA). Only the calls they
// make are looked up.
struct JackLibrary
{
    // The library, loaded on the first call; null where the machine has none.
    static const JackLibrary* get();

    // libjack reports a missing server on its error output, five lines each time anybody looks
    // for one; on a machine that plays through ALSA that is no error, and what the app must know
    // of its server it says in its own words.
    static void quieten();

    jack_client_t* (*clientOpen) (const char* name, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
    void (*onInfoShutdown) (jack_client_t*, JackInfoShutdownCallback, void*) = nullptr;
    int (*setPortConnectCallback) (jack_client_t*, JackPortConnectCallback, void*) = nullptr;
    int (*setXrunCallback) (jack_client_t*, JackXRunCallback, void*) = nullptr;
    int (*setBufferSizeCallback) (jack_client_t*, JackBufferSizeCallback, void*) = nullptr;
    int (*setSampleRateCallback) (jack_client_t*, JackSampleRateCallback, void*) = nullptr;
    jack_nframes_t (*getSampleRate) (jack_client_t*) = nullptr;
    jack_nframes_t (*getBufferSize) (jack_client_t*) = nullptr;
    jack_port_t* (*portRegister) (jack_client_t*, const char* name, const char* type, unsigned long flags,
                                  unsigned long bufferSize) = nullptr;
    int (*portUnregister) (jack_client_t*, jack_port_t*) = nullptr;
    const char* (*portName) (const jack_port_t*) = nullptr;
    int (*portConnected) (const jack_port_t*) = nullptr;
    void* (*portGetBuffer) (jack_port_t*, jack_nframes_t) = nullptr;
    void (*portGetLatencyRange) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    int (*connect) (jack_client_t*, const char* source, const char* destination) = nullptr;
    int (*disconnect) (jack_client_t*, const char* source, const char* destination) = nullptr;
    const char** (*getPorts) (jack_client_t*, const char* namePattern, const char* typePattern,
                              unsigned long flags) = nullptr;
    void (*free) (void*) = nullptr;
    void (*setErrorFunction) (void (*) (const char*)) = nullptr;
    void (*setInfoFunction) (void (*) (const char*)) = nullptr;
};
