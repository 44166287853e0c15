// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Feeds arbitrary bytes to setStateInformation, as a damaged project or a hostile host would. One
// processor lives across inputs, like a plug-in instance whose host restores state again and again.
// Besides crashes and sanitizer reports, a restore must never leave a parameter out of its range,
// and whatever it accepted must save and restore again.
namespace
{
/** libFuzzer ends the process with exit() from inside its own loop, where tearing JUCE down again
    double-frees its shutdown list. JUCE and the processor therefore stay up until the process ends. */
NUVEL37AudioProcessor& processor()
{
    static NUVEL37AudioProcessor* const instance = []
    {
        juce::initialiseJuce_GUI();
        return new NUVEL37AudioProcessor();
    }();
    return *instance;
}

void requireParametersInRange (NUVEL37AudioProcessor& p)
{
    for (auto* id : ParamIds::hostOrder)
    {
        const float value = p.apvts.getRawParameterValue (id)->load();
        const auto& range = p.apvts.getParameter (id)->getNormalisableRange();
        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            __builtin_trap();
    }
}
} // namespace

// libFuzzer's entry point, called by its own main.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    const auto length = static_cast<int> (std::min (size, static_cast<std::size_t> (std::numeric_limits<int>::max())));
    p.setStateInformation (data, length);
    requireParametersInRange (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    requireParametersInRange (p);
    return 0;
}
