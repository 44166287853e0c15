// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

/** Where the renderer's warnings go: stderr, one line each, unless the user asked for quiet. */
class Reporter
{
public:
    explicit Reporter (bool quietIn) : quiet (quietIn) {}

    void warn (const std::string& message) const;
    bool isQuiet() const noexcept { return quiet; }

private:
    bool quiet;
};

/** Prints "nuvel37-render: error: <message>" on stderr. */
void printError (const std::string& message);
