#include "support/PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
std::string whyNot = "the test binary's main did not ask for one";

std::string failed (const std::string& what, int error)
{
    return what + ": " + std::strerror (error);
}

bool writeProcFile (const char* path, const std::string& text, std::string& why)
{
    const int fd = ::open (path, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    const int error = errno;
    if (fd >= 0)
        ::close (fd);
    if (! written)
        why = failed (std::string ("writing \"") + text + "\" to " + path, error);
    return written;
}

// In a mount namespace of this process's own: mounts made here reach no other, and a fresh tmpfs
// covers /dev/shm.
bool mountFreshSharedMemory (std::string& why)
{
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        why = failed ("making the mounts private", errno);
        return false;
    }
    if (::mount ("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
    {
        why = failed ("mounting a tmpfs on /dev/shm", errno);
        return false;
    }
    return true;
}

std::string enter()
{
    std::string why;
    // As root (or with the right to), a mount namespace is enough.
    if (::unshare (CLONE_NEWNS) == 0)
        return mountFreshSharedMemory (why) ? std::string() : why;

    // Otherwise in a user namespace of its own as well, in which this user and group are
    // themselves: files it makes are the user's, and other programs see the same user.
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
    {
        const int error = errno;
        return error == EINVAL ? "no user namespace can be made by a process that runs threads already"
                               : failed ("no mount namespace, nor a user namespace (unshare)", error);
    }
    if (! writeProcFile ("/proc/self/setgroups", "deny", why)
        || ! writeProcFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1", why)
        || ! writeProcFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1", why))
        return why;
    return mountFreshSharedMemory (why) ? std::string() : why;
}
} // namespace

void enterPrivateSharedMemory()
{
    whyNot = enter();
}

const std::string& whyNoPrivateSharedMemory()
{
    return whyNot;
}

bool jackKeptPrivateForCase()
{
    if (whyNot.empty())
        return true;
    // Skipped even where JACK is required: a failure would not make the user's JACK safe to touch.
    [&] { GTEST_SKIP() << "No /dev/shm of this test's own (" << whyNot << "): it would touch this user's JACK"; }();
    return false;
}
} // namespace testsupport
