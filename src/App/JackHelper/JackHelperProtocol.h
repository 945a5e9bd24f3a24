#pragma once

// What the app and its JACK helper program (quarvo-jack-helper) say to each other, one line each,
// a word first and what it concerns after one space.
//
// The helper is started as `quarvo-jack-helper <mode> <client name> [<name not to list>]`:
// - mode "list": it joins the server as the client named and writes what the app's JACK device
//   type offers: the server's "rate <Hz>" and "buffer-size <frames>", then each port of the other
//   clients, in the server's order, as "output-port <client>:<port>" (an output: its client is an
//   input device) or "input-port <client>:<port>" (its client is an output device), its own and
//   the second name's clients left out, as those beginning with the first name; then "answered",
//   and leaves. Or "no-server <status>" where it could not join.
// - mode "probe": it joins as the client named and writes "joined" (or "no-server <status>"), then
//   the server's cycles counted since, as "cycles <n>", now and then while they change. Each
//   "nudge" line it reads has it connect two ports of its own and take the connection away
//   ("nudged <n>" once done); the end of its input has it leave the server and end. "gone": the
//   server shut it down; it then waits for the end of its input all the same, so that an end
//   the app did not ask for is always a fault (a kill, a crash).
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
} // namespace JackHelperProtocol
