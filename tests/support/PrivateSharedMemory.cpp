#include "support/PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// A user namespace gives its first process every capability over what the namespace holds (the
// user's own files among them): the process would read a file of mode 000 and write into a
// read-only folder. All of them go, the ambient and bounding sets too, so that no program it
// starts (one with file capabilities included) gains any either.
bool dropEveryCapability (std::string& why)
{
    for (int capability = 0; capability < 64; ++capability)
        if (::prctl (PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
        {
            if (errno == EINVAL) // past the last capability this kernel knows
                break;
            why = failed ("dropping capability " + std::to_string (capability) + " from the bounding set", errno);
            return false;
        }

    // Older kernels have no ambient capabilities, and so none to clear.
    if (::prctl (PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
    {
        why = failed ("clearing the ambient capabilities", errno);
        return false;
    }

    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {}; // effective, permitted, inheritable
    if (::syscall (SYS_capset, &header, none) != 0)
    {
        why = failed ("dropping the user namespace's capabilities", errno);
        return false;
    }
    return true;
}

std::string enter()
{
    std::string why;
    // As root (or with the right to), a mount namespace is enough; the process keeps the rights
    // its user has.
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
    const bool mounted = writeProcFile ("/proc/self/setgroups", "deny", why)
                         && writeProcFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1", why)
                         && writeProcFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1", why)
                         && mountFreshSharedMemory (why);
    // Dropped however far that went: no test runs with the namespace's rights. Where they cannot
    // be dropped, the cases that need a /dev/shm of their own run none of it, and the test of the
    // process's rights fails.
    if (! dropEveryCapability (why))
        return why;
    return mounted ? std::string() : why;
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

bool jackRequired()
{
    const char* required = std::getenv ("QUARVO_REQUIRE_JACK");
    return required != nullptr && std::strcmp (required, "1") == 0;
}

bool jackKeptPrivateForCase()
{
    if (whyNot.empty())
        return true;
    // Nothing touches JACK either way; where it is required, a run that cannot try it must not pass.
    if (jackRequired())
        [&] { FAIL() << "JACK is required here (QUARVO_REQUIRE_JACK=1), but this test has no /dev/shm of its own ("
                     << whyNot << "): it would touch this user's JACK"; }();
    else
        [&] { GTEST_SKIP() << "No /dev/shm of this test's own (" << whyNot << "): it would touch this user's JACK"; }();
    return false;
}

std::string refuseNamespaces()
{
#if defined(__x86_64__)
    constexpr __u32 architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr __u32 architecture = AUDIT_ARCH_AARCH64;
#else
    constexpr __u32 architecture = 0;
#endif
    if (architecture == 0)
        return "no filter of unshare is written for this machine's architecture";

    sock_filter filter[] {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program { (unsigned short) std::size (filter), filter };
    // A process without the right to filter others' system calls may filter its own (and its
    // children's) once it can gain no rights.
    if (::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed ("setting no_new_privs", errno);
    if (::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return failed ("filtering unshare", errno);
    return {};
}
} // namespace testsupport
