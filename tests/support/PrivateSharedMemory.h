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
// The user namespace's capabilities are all dropped once the tmpfs is mounted: the tests and
// their children have no more rights than the user who runs them (a file of mode 000 stays
// unreadable, a read-only folder unwritable).
//
// Called first in main, before any thread starts (a user namespace takes a single thread).
void enterPrivateSharedMemory();

// Why this process has no /dev/shm of its own; empty where it has one.
const std::string& whyNoPrivateSharedMemory();

// For a case that runs a JACK server, looks for JACK or starts the app: true where this process
// has its own /dev/shm. Otherwise the case ends with one line saying why, and false is returned:
// where JACK is required (QUARVO_REQUIRE_JACK=1, as the test command and CI set it) it fails
// (fatally, so that a fixture's SetUp keeps the case's body from running), else it is skipped.
bool jackKeptPrivateForCase();

// Whether JACK is required here: QUARVO_REQUIRE_JACK=1.
bool jackRequired();

// Has the system refuse this process, and every process it starts, any new namespace (unshare
// fails with EPERM), as some containers do: the tests' main calls it, before asking for its own
// /dev/shm, where QUARVO_TEST_REFUSE_NAMESPACES=1, so that a run without a /dev/shm of its own
// can be tried on a system that gives one. Empty on success, else why not.
std::string refuseNamespaces();
} // namespace testsupport
