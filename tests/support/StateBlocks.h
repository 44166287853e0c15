// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"

#include <string>

namespace testing_support
{
/** A state block around the document's bytes, laid out as the plug-in writes it (magic, length,
    text, zero), with the bytes taken as they are: they need not be valid UTF-8. */
inline juce::MemoryBlock blockForBytes (const std::string& document)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (document.size()));
    out.write (document.data(), document.size());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::MemoryBlock blockFor (const juce::String& document)
{
    return blockForBytes (document.toStdString());
}

inline void restore (NUVEL37AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace testing_support
