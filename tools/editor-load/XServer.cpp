// SPDX-License-Identifier: GPL-3.0-or-later

#include "XServer.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>
#include <sys/wait.h>

XServer::XServer()
{
    int pipeFds[2];
    if (pipe (pipeFds) != 0)
        throw std::runtime_error ("cannot create a pipe for Xvfb");

    serverPid = fork();
    if (serverPid < 0)
        throw std::runtime_error ("cannot fork for Xvfb");

    if (serverPid == 0)
    {
        // Xvfb picks a free display and writes its number to the descriptor given with -displayfd.
        close (pipeFds[0]);
        prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlive this program, however it ends
        const auto fd = std::to_string (pipeFds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*> (nullptr));
        _exit (127);
    }

    close (pipeFds[1]);
    std::string number;
    char c = 0;
    while (read (pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (pipeFds[0]);

    if (number.empty())
    {
        kill (serverPid, SIGTERM);
        waitpid (serverPid, nullptr, 0);
        throw std::runtime_error ("Xvfb did not start (is it installed? scripts/setup.sh installs it)");
    }

    displayName = ":" + number;
    setenv ("DISPLAY", displayName.c_str(), 1);
    createWindowManagerAtoms();
}

// JUCE asks for the window manager's atoms without creating them and uses them unchecked: on a
// server without a window manager that ends the program with an X error. Created once, they stay
// for the server's life (-noreset).
void XServer::createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
        throw std::runtime_error ("cannot connect to Xvfb at " + displayName);

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE",
                              "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
                              "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ICON", "_NET_WM_PID",
                              "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                              "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (display, name, False);

    XSync (display, False);
    XCloseDisplay (display);
}

XServer::~XServer()
{
    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        waitpid (serverPid, nullptr, 0);
    }
}

double processCpuSeconds (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (file, text);

    // The command name in field 2 may hold spaces; the fields after its closing parenthesis do not.
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return 0.0;

    std::istringstream fields (text.substr (close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            utime = std::stoull (field);
        else if (index == 15)
        {
            stime = std::stoull (field);
            break;
        }
    }

    return static_cast<double> (utime + stime) / static_cast<double> (sysconf (_SC_CLK_TCK));
}
