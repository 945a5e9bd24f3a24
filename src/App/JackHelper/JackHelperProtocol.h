#pragma once

// What the app and its JACK helper program (quarvo-jack-helper) say to each other, one line each,
// a word first and what it concerns after one space.
//
// The helper is started as `quarvo-jack-helper <mode> <client name> [<name not to list>]`:
// - mode "list": it joins the server as the client named and writes what the app's JACK device
//   type offers: the server's "rate <Hz>" and "buffer-size <frames>", then each port of the other
//   clients' audio ports, in the server's order, as "output-port <client>:<port>" (an output: its
//   client is an input device) or "input-port <client>:<port>" (its client is an output device),
//   the app's own clients left out (see isClientOfTheApp, the first name the helper's, the second
//   the app's); then "answered", and leaves. Or "no-server <status>" where it could not join.
// - mode "probe": it joins as the client named and writes "joined" (or "no-server <status>"), then
//   the server's cycles counted since, as "cycles <n>", now and then while they change. Each
//   "nudge" line it reads has it connect two ports of its own and take the connection away
//   ("nudged <n>" once done); the end of its input has it leave the server and end. "gone": the
//   server shut it down; it then waits for the end of its input all the same, so that an end
//   the app did not ask for is always a fault (a kill, a crash).
#include <algorithm>
#include <cctype>
#include <string_view>

namespace JackHelperProtocol
{
inline constexpr const char* programName = "quarvo-jack-helper";

inline constexpr const char* listMode = "list";
inline constexpr const char* probeMode = "probe";

inline constexpr const char* rate = "rate";
inline constexpr const char* bufferSize = "buffer-size";
inline constexpr const char* outputPort = "output-port";
inline constexpr const char* inputPort = "input-port";
inline constexpr const char* answered = "answered";
inline constexpr const char* noServer = "no-server";
inline constexpr const char* joined = "joined";
inline constexpr const char* cycles = "cycles";
inline constexpr const char* nudge = "nudge";
inline constexpr const char* nudged = "nudged";
inline constexpr const char* gone = "gone";

// Whether a client of the server is one of the app's, never offered to it as a device: its own
// (appName), its helper's (helperName), or either numbered as JACK names a second client of a
// name taken ("<name>-01": another copy of the app, or this one beside it).
inline bool isClientOfTheApp (std::string_view client, std::string_view appName, std::string_view helperName)
{
    const auto isNameOrNumbered = [client] (std::string_view name)
    {
        if (name.empty() || client.substr (0, name.size()) != name)
            return false;
        const auto rest = client.substr (name.size());
        if (rest.empty())
            return true;
        const auto number = rest.substr (1);
        return rest[0] == '-' && ! number.empty()
               && std::all_of (number.begin(), number.end(), [] (char c) { return std::isdigit ((unsigned char) c) != 0; });
    };
    return isNameOrNumbered (appName) || isNameOrNumbered (helperName);
}
} // namespace JackHelperProtocol
