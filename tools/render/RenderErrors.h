// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>

/** A problem with the user's input or files. The message is one line, printed as is. */
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A command line that cannot be understood; reported like RenderError, with its own exit code. */
struct UsageError : RenderError
{
    using RenderError::RenderError;
};
