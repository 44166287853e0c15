// SPDX-License-Identifier: GPL-3.0-or-later

#include "BatchProgress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
// Draws one progress line on stderr from the audio seconds and finished files that worker threads
// report, and redraws it in place. The mutex serialises the updates and the drawing. Audio updates
// redraw at most once per kRedrawInterval, a finished file always redraws, and the destructor ends
// the line with a newline only if something was drawn. kLongRenderSeconds is the least audio for
// which wanted() asks for a line.
constexpr double kLongRenderSeconds = 10.0;
constexpr auto kRedrawInterval = std::chrono::milliseconds (200);
} // namespace

// totalSeconds is kept above zero so the share done never divides by zero.
BatchProgress::BatchProgress (bool enabledIn, int numFilesIn, double totalAudioSeconds)
    : enabled (enabledIn), numFiles (numFilesIn), totalSeconds (std::max (totalAudioSeconds, 1.0e-9))
{
}

BatchProgress::~BatchProgress()
{
    if (enabled && drawn)
        std::fputs ("\n", stderr);
}

bool BatchProgress::wanted (bool quiet, double totalAudioSeconds)
{
    return ! quiet && totalAudioSeconds >= kLongRenderSeconds && ::isatty (STDERR_FILENO) != 0;
}

void BatchProgress::addAudio (double seconds)
{
    if (! enabled)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    doneSeconds += seconds;
    draw (false);
}

void BatchProgress::fileDone()
{
    if (! enabled)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    ++filesDone;
    draw (true);
}

void BatchProgress::draw (bool force)
{
    const auto now = Clock::now();
    if (! force && now - lastDrawn < kRedrawInterval)
        return;
    lastDrawn = now;
    drawn = true;

    const double elapsed = std::chrono::duration<double> (now - start).count();
    const double fraction = std::clamp (doneSeconds / totalSeconds, 0.0, 1.0);
    const double speed = elapsed > 0.0 ? doneSeconds / elapsed : 0.0;
    // With 30 of 120 seconds done after 10 seconds of wall time, speed is 3x, and 90 / 3 gives 30
    // seconds left, shown as 0:30.
    const int secondsLeft = speed > 0.0 ? static_cast<int> ((totalSeconds - doneSeconds) / speed + 0.5) : 0;

    std::fprintf (stderr, "\r%d/%d files  %3d%%  %d:%02d left  %.0fx realtime ", filesDone, numFiles,
                  static_cast<int> (fraction * 100.0), secondsLeft / 60, secondsLeft % 60, speed);
    std::fflush (stderr);
}
