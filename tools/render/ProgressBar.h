// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

/** A one-line progress bar on stderr, redrawn in place. Silent unless enabled, so callers decide
    once whether it makes sense (a terminal, a long file, no --quiet). */
class ProgressBar
{
public:
    ProgressBar (bool enabled, std::string label);
    ~ProgressBar();

    void update (double fraction);

    /** Whether a render of this length deserves a bar: only when someone watches a terminal. */
    static bool wanted (bool quiet, double seconds);

private:
    void finish();

    bool enabled;
    std::string label;
    int shownPercent = -1;
};
