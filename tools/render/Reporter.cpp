// SPDX-License-Identifier: GPL-3.0-or-later

#include "Reporter.h"

#include <iostream>

void Reporter::warn (const std::string& message) const
{
    if (! quiet)
        std::cerr << "nuvel37-render: warning: " << message << '\n';
}

// Unlike warn, errors ignore quiet, and std::endl flushes them at once.
void printError (const std::string& message)
{
    std::cerr << "nuvel37-render: error: " << message << std::endl;
}
