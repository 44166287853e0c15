// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "CommandLine.h"
#include "InputFile.h"
#include "OutputFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/** One file to render: where from, where to, and what to write. */
struct RenderJob
{
    std::filesystem::path input;  // as given ("-" for standard input)
    std::filesystem::path source; // what is opened: the input, or standard input's copy
    std::string inputName;        // what messages call the input
    std::filesystem::path output;
    OutputEncoding encoding;
    double seconds = 0.0;
};

/** Every input opened once and every output planned and checked before anything is written, so
    that a bad argument late in the list cannot leave half of a batch rendered. */
class BatchPlan
{
public:
    /** Throws UsageError for an output the options cannot make, ToolError for a file problem. */
    explicit BatchPlan (const RenderOptions& options);

    const std::vector<RenderJob>& jobs() const noexcept { return planned; }

    /** Renders every job, --jobs at a time, each through a processor of its own set up from the
        options; the outputs are the same whatever the number of jobs. Warnings and errors are
        reported in the order of the inputs once all are done. Returns the exit status. */
    int render (const RenderOptions& options, const Reporter& reporter) const;

private:
    std::unique_ptr<SpooledInput> standardInput;
    std::vector<RenderJob> planned;
};
