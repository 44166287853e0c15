// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <mutex>

/** One progress line on stderr for a whole batch, redrawn in place: files done, the share of the
    audio done, the time left and the realtime factor so far. Safe to update from several threads.
    Silent unless enabled, so the caller decides once whether it makes sense (a terminal, enough
    audio, no --quiet). */
class BatchProgress
{
public:
    BatchProgress (bool enabled, int numFiles, double totalAudioSeconds);
    ~BatchProgress();

    BatchProgress (const BatchProgress&) = delete;
    BatchProgress& operator= (const BatchProgress&) = delete;

    void addAudio (double seconds);
    void fileDone();

    /** Whether a render of this much audio deserves a line: only when someone watches a terminal. */
    static bool wanted (bool quiet, double totalAudioSeconds);

private:
    void draw (bool force);

    using Clock = std::chrono::steady_clock;
    const bool enabled;
    const int numFiles;
    const double totalSeconds;
    const Clock::time_point start = Clock::now();
    std::mutex lock;
    Clock::time_point lastDrawn {};
    double doneSeconds = 0.0;
    int filesDone = 0;
    bool drawn = false;
};
