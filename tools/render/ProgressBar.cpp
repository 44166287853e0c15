// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int kBarWidth = 40;
constexpr double kLongFileSeconds = 10.0;
} // namespace

ProgressBar::ProgressBar (bool enabledIn, std::string labelIn) : enabled (enabledIn), label (std::move (labelIn)) {}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::wanted (bool quiet, double seconds)
{
    // Needs three things: no --quiet, a render of at least ten seconds, and stderr a terminal, so
    // that piped or logged stderr gets no carriage returns.
    return ! quiet && seconds >= kLongFileSeconds && ::isatty (STDERR_FILENO) != 0;
}

void ProgressBar::update (double fraction)
{
    // Truncation means 0.996 shows 99 and only 1.0 shows 100; redrawing only on a change of whole
    // percent caps the writes at 101.
    const int percent = static_cast<int> (std::clamp (fraction, 0.0, 1.0) * 100.0);
    if (! enabled || percent == shownPercent)
        return;

    shownPercent = percent;
    // Example: 37 % gives 37 * 40 / 100 = 14 '#' and 26 spaces.
    const int filled = percent * kBarWidth / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%  %s", std::string (static_cast<size_t> (filled), '#').c_str(),
                  std::string (static_cast<size_t> (kBarWidth - filled), ' ').c_str(), percent, label.c_str());
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    // A newline only if something was drawn; resetting to -1 makes a second call print nothing.
    if (enabled && shownPercent >= 0)
        std::fputs ("\n", stderr);
    shownPercent = -1;
}
