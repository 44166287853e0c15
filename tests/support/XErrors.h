// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

/** Hosts install an X error handler (GTK, Qt and JUCE's own applications do); without one, Xlib
    ends the process at the first error, such as a window property whose atom no window manager
    has created on the tests' bare X server. Tests that open windows install this one first: it
    lets errors pass, as a host's handler does. */
void installHostLikeXErrorHandler();
