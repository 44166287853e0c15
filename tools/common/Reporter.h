// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

/** Where a tool's warnings go: stderr, one line each, unless the user asked for quiet. */
class Reporter
{
public:
    Reporter (std::string programIn, bool quietIn) : program (std::move (programIn)), quiet (quietIn) {}

    void warn (const std::string& message) const;
    bool isQuiet() const noexcept { return quiet; }

private:
    std::string program;
    bool quiet;
};

/** Prints "<program>: error: <message>" on stderr as one write, so that lines from several
    threads never interleave. */
void printError (const std::string& program, const std::string& message);

/** The product and its version, as --version prints it. */
std::string versionText (const std::string& program);
