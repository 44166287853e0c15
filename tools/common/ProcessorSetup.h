// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FileChecks.h"
#include "Reporter.h"
#include "SetupOptions.h"

#include <filesystem>
#include <string>
#include <vector>

class NUVEL37AudioProcessor;

/** Applies the whole setup, from the broadest to the most specific: the preset is a starting
    point, a stored state (which may hold only some parameters) adjusts it, each --set has the
    last word. Throws UsageError or ToolError before rendering anything. */
void applyProcessorSetup (NUVEL37AudioProcessor& processor, const ProcessorSetup& setup, const Reporter& reporter);

/** Checks every assignment against the processor's parameters and sets them as a host would:
    by identifier, in plain units, limited to the parameter's range (with a warning).
    Throws UsageError before changing anything if any assignment is bad. */
void applyAssignments (NUVEL37AudioProcessor& processor,
                       const std::vector<ParameterAssignment>& assignments,
                       const Reporter& reporter);

/** Loads the factory preset called name (its name or file name, any letter case). An unknown
    name is a usage error that lists the presets. */
void applyPresetByName (NUVEL37AudioProcessor& processor, const std::string& name);

/** One line per factory preset: its name and what it does. */
std::string describePresets();

/** Sets the processor's audition flags. */
void applySolo (NUVEL37AudioProcessor& processor, SoloChoice solo);

/** Restores a state block from a file; a file that is not such a block is an error, not ignored. */
void loadStateFile (NUVEL37AudioProcessor& processor, const std::filesystem::path& file);

/** The processor's state block, as the plug-in saves it. */
std::string saveStateBlock (NUVEL37AudioProcessor& processor);

/** One line per parameter: identifier, name, range, default and current value. */
std::string describeParameters (NUVEL37AudioProcessor& processor);
