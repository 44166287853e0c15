// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <sys/types.h>

/** A virtual X server (Xvfb) that this program starts for itself, so that its CPU time can be
    counted with the program's own. DISPLAY is pointed at it; it is stopped on destruction. */
class XServer
{
public:
    /** Throws std::runtime_error when Xvfb cannot be started. */
    XServer();
    ~XServer();

    XServer (const XServer&) = delete;
    XServer& operator= (const XServer&) = delete;

    pid_t pid() const noexcept { return serverPid; }
    const std::string& display() const noexcept { return displayName; }

private:
    void createWindowManagerAtoms();

    pid_t serverPid = -1;
    std::string displayName;
};

/** CPU seconds (user + system, all threads) that a process has used so far; 0 when unreadable. */
double processCpuSeconds (pid_t pid);
