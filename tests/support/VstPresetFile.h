// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace testing_support
{
/** A .vstpreset file read the way Steinberg's reader does: the header (magic, version, class ID,
    offset of the chunk list), then the chunk list it points at. Whatever does not hold together
    is left empty. */
struct VstPresetFile
{
    struct Chunk
    {
        std::string id;
        juce::MemoryBlock data;
    };

    explicit VstPresetFile (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        magic = readText (in, 4);
        version = in.readInt();
        classId = readText (in, 32);
        const auto listOffset = in.readInt64();
        if (listOffset <= kHeaderSize || listOffset >= static_cast<juce::int64> (bytes.getSize()))
            return;

        in.setPosition (listOffset);
        list = readText (in, 4);
        const int count = in.readInt();
        for (int i = 0; i < count; ++i)
        {
            auto id = readText (in, 4);
            const auto offset = in.readInt64();
            const auto size = in.readInt64();
            if (offset < kHeaderSize || size < 0 || offset + size > listOffset)
                return;
            chunks.push_back ({ std::move (id), juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset,
                                                                   static_cast<size_t> (size)) });
        }
    }

    const Chunk* chunk (const std::string& id) const
    {
        for (const auto& c : chunks)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    std::string magic, classId, list;
    int version = 0;
    std::vector<Chunk> chunks;

private:
    static constexpr juce::int64 kHeaderSize = 48;

    static std::string readText (juce::InputStream& in, int length)
    {
        std::string text (static_cast<size_t> (length), '\0');
        text.resize (static_cast<size_t> (juce::jmax (0, in.read (text.data(), length))));
        return text;
    }
};
} // namespace testing_support
