// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/XErrors.h"

#include <X11/Xlib.h>

void installHostLikeXErrorHandler()
{
    // The handler returns 0, and Xlib carries on after each error.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
