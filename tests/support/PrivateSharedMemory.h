#pragma once

#include <string>

namespace testsupport
{
// JACK keeps all it has of a user's in /dev/shm: its servers' sockets, semaphores and shared
// memory, its registry and the user's metadata store (jack_db-<uid>), which a server removes as it
// ends. The test binary therefore gives itself a /dev/shm of its own (a fresh tmpfs in a mount
// namespace of its own; not as root, in a user namespace of its own too, where it keeps its own
// user and group), so that its JACK servers, the app it starts (which looks for JACK) and JACK's
// store meet nothing of a JACK server the user runs. Its children (jackd, the app) inherit it.
//
// Called first in main, before any thread starts (a user namespace takes a single thread).
void enterPrivateSharedMemory();

// Why this process has no /dev/shm of its own; empty where it has one.
const std::string& whyNoPrivateSharedMemory();

// For a case that runs a JACK server, looks for JACK or starts the app: true where this process
// has its own /dev/shm; otherwise the case is skipped, saying why, and false is returned.
bool jackKeptPrivateForCase();
} // namespace testsupport
