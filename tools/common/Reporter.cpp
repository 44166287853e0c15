// SPDX-License-Identifier: GPL-3.0-or-later

#include "Reporter.h"

#include <cstdio>

namespace
{
void printLine (const std::string& line)
{
    std::fputs ((line + "\n").c_str(), stderr);
    std::fflush (stderr);
}
} // namespace

void Reporter::warn (const std::string& message) const
{
    if (! quiet)
        printLine (program + ": warning: " + message);
}

void printError (const std::string& program, const std::string& message)
{
    printLine (program + ": error: " + message);
}

std::string versionText (const std::string& program)
{
    return program + " (NUVEL37) " NUVEL37_VERSION_STRING;
}
