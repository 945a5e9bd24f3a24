/*
 * Loads the JACK shared library at run time and fills a table of function pointers by symbol name,
 * once per process. The table counts only where every symbol was found: otherwise clientOpen is
 * set back to null, and get() treats that as it treats a machine with no library. quieten() then
 * points the library's error and info output at functions that drop each line.
 */
#include "App/Jack/JackLibrary.h"

#include <dlfcn.h>

namespace
{
template <typename Function>
bool lookUp (void* library, const char* name, Function& function)
{
    // dlsym gives a void*, cast to the exact pointer type of the field; a missing symbol leaves
    // the field null.
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}

JackLibrary load()
{
    JackLibrary jack;
    // Kept loaded for good: the app's device and the helper's clients use it until the end.
    auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return jack;

    // The && chain stops at the first symbol not found, so later fields keep their null defaults;
    // a table that is not whole must therefore never be used, which the null clientOpen below
    // marks.
    const bool complete = lookUp (library, "jack_client_open", jack.clientOpen)
                          && lookUp (library, "jack_client_close", jack.clientClose)
                          && lookUp (library, "jack_activate", jack.activate)
                          && lookUp (library, "jack_deactivate", jack.deactivate)
                          && lookUp (library, "jack_set_process_callback", jack.setProcessCallback)
                          && lookUp (library, "jack_on_shutdown", jack.onShutdown)
                          && lookUp (library, "jack_on_info_shutdown", jack.onInfoShutdown)
                          && lookUp (library, "jack_set_port_connect_callback", jack.setPortConnectCallback)
                          && lookUp (library, "jack_set_xrun_callback", jack.setXrunCallback)
                          && lookUp (library, "jack_set_buffer_size_callback", jack.setBufferSizeCallback)
                          && lookUp (library, "jack_set_sample_rate_callback", jack.setSampleRateCallback)
                          && lookUp (library, "jack_get_sample_rate", jack.getSampleRate)
                          && lookUp (library, "jack_get_buffer_size", jack.getBufferSize)
                          && lookUp (library, "jack_port_register", jack.portRegister)
                          && lookUp (library, "jack_port_unregister", jack.portUnregister)
                          && lookUp (library, "jack_port_name", jack.portName)
                          && lookUp (library, "jack_port_connected", jack.portConnected)
                          && lookUp (library, "jack_port_get_buffer", jack.portGetBuffer)
                          && lookUp (library, "jack_port_get_latency_range", jack.portGetLatencyRange)
                          && lookUp (library, "jack_connect", jack.connect)
                          && lookUp (library, "jack_disconnect", jack.disconnect)
                          && lookUp (library, "jack_get_ports", jack.getPorts)
                          && lookUp (library, "jack_free", jack.free)
                          && lookUp (library, "jack_set_error_function", jack.setErrorFunction)
                          && lookUp (library, "jack_set_info_function", jack.setInfoFunction);
    if (! complete)
        jack.clientOpen = nullptr;
    return jack;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    // Initialised once, on the first call, and safely across threads; a machine without the
    // library is not tried again.
    static const JackLibrary library = load();
    return library.clientOpen != nullptr ? &library : nullptr;
}

void JackLibrary::quieten()
{
    if (const auto* jack = get())
    {
        // Lambdas without captures convert to the plain function pointers these setters take.
        jack->setErrorFunction ([] (const char*) {});
        jack->setInfoFunction ([] (const char*) {});
    }
}
