#include "support/XErrors.h"

#include <X11/Xlib.h>

void installHostLikeXErrorHandler()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
