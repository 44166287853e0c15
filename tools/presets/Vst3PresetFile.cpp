// SPDX-License-Identifier: GPL-3.0-or-later

#include "Vst3PresetFile.h"

#include <cstdint>
#include <iterator>

namespace
{
// JUCE's VST3 client declares its component's class ID from these two words and the plug-in's
// manufacturer and plug-in codes (DECLARE_CLASS_IID of JuceVST3Component).
constexpr std::uint32_t kComponentIdWord1 = 0xABCDEF01u;
constexpr std::uint32_t kComponentIdWord2 = 0x9182FAEBu;

// The class ID is written as 32 hex characters with no terminator.
constexpr int kClassIdLength = 32;
constexpr std::int32_t kFormatVersion = 1;
constexpr const char* kPrivateDataMagic = "JUCEPrivateData";

// Writes exactly four bytes of the name, so chunk names are four-character tags such as "Comp" and
// "List".
void writeChunkId (juce::MemoryOutputStream& out, const char* id) { out.write (id, 4); }

// The position and length of a chunk already written, kept until the chunk list is written after
// all chunks.
struct ChunkEntry
{
    const char* id;
    juce::int64 offset;
    juce::int64 size;
};

ChunkEntry appendChunk (juce::MemoryOutputStream& out, const char* id, const void* data, size_t size)
{
    // The offset is taken before writing, so it is the chunk's absolute position in the file,
    // header included.
    const ChunkEntry entry { id, out.getPosition(), static_cast<juce::int64> (size) };
    out.write (data, size);
    return entry;
}
} // namespace

std::string vst3ComponentClassId()
{
    const std::uint32_t words[] { kComponentIdWord1, kComponentIdWord2,
                                  static_cast<std::uint32_t> (JucePlugin_ManufacturerCode),
                                  static_cast<std::uint32_t> (JucePlugin_PluginCode) };
    std::string id;
    for (const auto word : words)
        id += juce::String::toHexString (static_cast<juce::int64> (word)).paddedLeft ('0', 8).toUpperCase().toStdString();
    return id;
}

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& processorState)
{
    // With a bypass parameter of its own the plug-in has no private data: the section is a zero
    // marker, a zero size and the magic that tells a reader where the plug-in's block ends.
    juce::MemoryOutputStream out;
    out.write (processorState.getData(), processorState.getSize());
    // The two zero 64-bit values come before the magic, in the order a reader expects after the
    // processor's block.
    out.writeInt64 (0);
    out.writeInt64 (0);
    out << kPrivateDataMagic;
    return out.getMemoryBlock();
}

juce::MemoryBlock vst3PresetFile (const std::string& classId, const juce::MemoryBlock& componentState,
                                  const juce::String& metaInfoXml)
{
    jassert (classId.size() == kClassIdLength);

    juce::MemoryOutputStream out;
    writeChunkId (out, "VST3");
    out.writeInt (kFormatVersion);
    out.write (classId.data(), kClassIdLength);
    // The header "VST3", the version and the class ID take 4 + 4 + 32 = 40 bytes, so the
    // placeholder sits at 40 and the first chunk starts at 48.
    const auto listOffsetPosition = out.getPosition();
    out.writeInt64 (0); // the chunk list's offset, known once the chunks are written

    const auto meta = metaInfoXml.toStdString();
    const ChunkEntry entries[] {
        appendChunk (out, "Comp", componentState.getData(), componentState.getSize()),
        appendChunk (out, "Info", meta.data(), meta.size()),
    };

    const auto listOffset = out.getPosition();
    writeChunkId (out, "List");
    // Each entry written below is a four-byte name followed by a 64-bit offset and a 64-bit size.
    // JUCE writes these integers little-endian.
    out.writeInt (static_cast<int> (std::size (entries)));
    for (const auto& entry : entries)
    {
        writeChunkId (out, entry.id);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }

    // Seeks back to the placeholder and overwrites it with the real list offset. The bytes already
    // written after it are kept.
    out.setPosition (listOffsetPosition);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock();
}

juce::String vst3PresetMetaInfo (const juce::String& presetName)
{
    juce::XmlElement metaInfo ("MetaInfo");
    // Every attribute is typed string and flagged writeProtected.
    const auto addAttribute = [&metaInfo] (const char* id, const juce::String& value) {
        auto* attribute = metaInfo.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    };
    addAttribute ("MediaType", "VstPreset");
    addAttribute ("PlugInName", JucePlugin_Name);
    addAttribute ("PlugInVendor", JucePlugin_Manufacturer);
    addAttribute ("PlugInCategory", "Fx");
    addAttribute ("Name", presetName);
    juce::XmlElement::TextFormat format;
    // Sets the encoding named in the XML declaration at the head of the "Info" chunk.
    format.customEncoding = "utf-8";
    return metaInfo.toString (format);
}
