#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport
{
// Another client of the test's JACK server, which counts the connection notices it is given and
// keeps the names of the clients that join meanwhile. Its ports have the framework's device lists
// offer it: an input port as an output device, and with bothWays an output port too, as an input
// device.
struct ListeningClient
{
    explicit ListeningClient (const juce::String& serverName, const char* name = "quarvo-listener", bool bothWays = false)
    {
        jack_status_t status {};
        client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), &status, serverName.toRawUTF8());
        if (client == nullptr)
            return;
        jack_set_port_connect_callback (client, [] (jack_port_id_t, jack_port_id_t, int connecting, void* self)
        {
            ++(connecting != 0 ? static_cast<ListeningClient*> (self)->connects : static_cast<ListeningClient*> (self)->disconnects);
        }, this);
        jack_set_client_registration_callback (client, [] (const char* joining, int registering, void* self)
        {
            auto& listener = *static_cast<ListeningClient*> (self);
            const std::lock_guard lock (listener.joinedLock);
            if (registering != 0)
                listener.joined.add (joining);
        }, this);
        jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (bothWays)
            jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_activate (client);
    }

    ~ListeningClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    ListeningClient (const ListeningClient&) = delete;
    ListeningClient& operator= (const ListeningClient&) = delete;

    bool hasPort (const char* name) const { return jack_port_by_name (client, name) != nullptr; }

    bool hasClient (const char* name) const
    {
        char* uuid = jack_get_uuid_for_client_name (client, name);
        jack_free (uuid);
        return uuid != nullptr;
    }

    int connectionsOf (const char* name) const
    {
        auto* port = jack_port_by_name (client, name);
        return port != nullptr ? jack_port_connected (port) : -1;
    }

    // The clients that joined the server since this one did (or since the last call).
    juce::StringArray takeClientsJoined()
    {
        const std::lock_guard lock (joinedLock);
        return std::exchange (joined, {});
    }

    jack_client_t* client = nullptr;
    std::atomic<int> connects { 0 }, disconnects { 0 };
    std::mutex joinedLock;
    juce::StringArray joined;
};
// A client of the test's with ports of the types and directions given, in that order: an output
// device of its input ports' channels, an input device of its output ports' (audio ports alone
// count).
struct ClientWithPorts
{
    struct Port
    {
        const char* name;
        const char* type;
        bool output = false;
    };

    ClientWithPorts (const juce::String& serverName, const char* name, const std::vector<Port>& ports)
    {
        jack_status_t status {};
        client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), &status, serverName.toRawUTF8());
        if (client == nullptr)
            return;
        for (const auto& [port, type, output] : ports)
            jack_port_register (client, port, type, output ? JackPortIsOutput : JackPortIsInput, 0);
        jack_activate (client);
    }
    ~ClientWithPorts()
    {
        if (client != nullptr)
            jack_client_close (client);
    }
    ClientWithPorts (const ClientWithPorts&) = delete;
    ClientWithPorts& operator= (const ClientWithPorts&) = delete;

    jack_client_t* client = nullptr;
};
} // namespace testsupport
