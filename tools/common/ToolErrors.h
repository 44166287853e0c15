// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>

/** A problem with a file the tool reads or writes. The message is one line, printed as is. */
struct ToolError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A command line that cannot be understood; reported like ToolError, with its own exit status. */
struct UsageError : ToolError
{
    using ToolError::ToolError;
};

/** The exit statuses every tool shares; --help and the manual pages list them. */
namespace ExitStatus
{
inline constexpr int success = 0;
inline constexpr int fileProblem = 1;
inline constexpr int usage = 2;
inline constexpr int truncatedInput = 3;
} // namespace ExitStatus
