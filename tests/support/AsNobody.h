// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Root reads and writes where nobody else may, and CI runs as root: the parts of a test
// that need an ordinary user run in a child process as uid and gid 65534.
inline constexpr uid_t NobodyId = 65534;
// The child's exit status when it could not become that user.
inline constexpr int NobodyUnreachable = 125;

// Forks a child that becomes NobodyId and exits with Body's result (0 to 255); the
// child's pid, or -1 when there is none.
inline pid_t ForkAsNobody(const std::function<int()> &Body)
{
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0 ||
            ::setresuid(NobodyId, NobodyId, NobodyId) != 0)
            ::_exit(NobodyUnreachable);
        ::_exit(Body());
    }
    return Child;
}

// Runs Body as NobodyId and waits for it: its exit status, or -1 when it did not exit.
inline int RunAsNobody(const std::function<int()> &Body)
{
    const pid_t Child = ForkAsNobody(Body);
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}
