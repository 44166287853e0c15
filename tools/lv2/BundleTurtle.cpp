// SPDX-License-Identifier: GPL-3.0-or-later

#include "BundleTurtle.h"

#include "core/FactoryPresets.h"
#include "core/PluginProcessor.h"
#include "formats/lv2/Lv2Ports.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The plug-in description's file name. It is used both as that file's key in the returned set and
// as the rdfs:seeAlso target in manifest.ttl, so the two always agree.
constexpr const char* kPluginFile = "NUVEL37.ttl";

// Every generated file (manifest, plug-in description and each preset) starts with these, because
// each Turtle file is parsed on its own and needs its own prefix declarations.
constexpr const char* kPrefixes = "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Escapes nothing, so it is only given URIs and bundle-relative names such as "presets/x.ttl",
// which resolve against the location of the file that contains them.
std::string uri (const std::string& text) { return "<" + text + ">"; }

// Backslash-escapes only double quotes and backslashes, so the text say "hi" comes out as "say
// \"hi\"".
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/** A decimal literal: Turtle reads "300" as an integer and "300.0" as a decimal. */
std::string number (float value)
{
    char text[32];
    // %.9g gives enough significant digits for any float to read back as the same float.
    std::snprintf (text, sizeof text, "%.9g", static_cast<double> (value));
    std::string out (text);
    // With neither a point nor an exponent, the literal would be an integer: 300.0f prints "300"
    // and becomes "300.0", while "0.25" and "1e-10" are kept as printed.
    if (out.find_first_of (".e") == std::string::npos)
        out += ".0";
    return out;
}

// Both helpers are built from the same slug, so the manifest's seeAlso, the preset file's key and
// the preset's URI stay in step: slug "warm" gives <plugin-uri>/presets/warm and
// "presets/warm.ttl".
std::string presetUri (const FactoryPreset& preset) { return std::string (Lv2::kPluginUri) + "/presets/" + preset.slug; }
std::string presetFile (const FactoryPreset& preset) { return std::string ("presets/") + preset.slug + ".ttl"; }

//==============================================================================
std::string port (const std::vector<std::string>& statements)
{
    // An anonymous node holding one port. Each statement but the last ends in " ;", so three
    // statements get two separators, and the closing bracket is indented to sit inside the
    // plug-in's lv2:port list.
    std::string text = "[\n";
    for (size_t i = 0; i < statements.size(); ++i)
        text += "        " + statements[i] + (i + 1 < statements.size() ? " ;\n" : "\n");
    return text + "    ]";
}

// The same fragment IRI is used by the ports' pg:group, the group subjects from portGroup and the
// plug-in's pg:mainInput/pg:mainOutput, so all three must come from here.
std::string groupUri (bool input) { return std::string (Lv2::kPluginUri) + (input ? "#input" : "#output"); }

/** Each side's two ports form a stereo group, so that hosts see one stereo bus, not two channels. */
std::string audioPort (uint32_t index, bool input, uint32_t channel)
{
    // Channel 0 is left and any other channel is right, giving the symbols in_l, in_r, out_l and
    // out_r.
    const char* side = channel == 0 ? "L" : "R";
    return port ({ std::string ("a lv2:AudioPort , ") + (input ? "lv2:InputPort" : "lv2:OutputPort"),
                   "lv2:index " + std::to_string (index),
                   "lv2:symbol " + quoted (std::string (input ? "in_" : "out_") + (channel == 0 ? "l" : "r")),
                   "lv2:name " + quoted (std::string (input ? "Input " : "Output ") + side),
                   "pg:group " + uri (groupUri (input)),
                   std::string ("lv2:designation ") + (channel == 0 ? "pg:left" : "pg:right") });
}

std::string portGroup (bool input)
{
    // A top-level subject rather than a blank node, because the ports and the plug-in refer to it
    // by IRI. It closes with " ." and is written after the plug-in subject.
    return uri (groupUri (input)) + "\n"
           "    a " + (input ? "pg:InputGroup" : "pg:OutputGroup") + " , pg:StereoGroup ;\n"
           "    lv2:name " + quoted (input ? "Input" : "Output") + " ;\n"
           "    lv2:symbol " + quoted (input ? "input" : "output") + " .\n";
}

std::vector<std::string> unitStatements (Lv2::PortUnit unit)
{
    switch (unit)
    {
        // Frequency ports are also marked logarithmic, so hosts draw their controls on a log
        // scale.
        case Lv2::PortUnit::hertz: return { "units:unit units:hz", "lv2:portProperty pprops:logarithmic" };
        case Lv2::PortUnit::semitones: return { "units:unit units:semitone12TET" };
        case Lv2::PortUnit::decibels: return { "units:unit units:db" };
        // Scale points give hosts the switch's words (hosts built on JUCE read them only from an
        // enumeration).
        case Lv2::PortUnit::toggle:
            return { "lv2:portProperty lv2:toggled , lv2:integer , lv2:enumeration",
                     "lv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0.0 ] , [ rdfs:label \"On\" ; rdf:value 1.0 ]" };
    }
    // Any unit not listed above adds no statements to the port.
    return {};
}

std::string parameterPort (const NUVEL37AudioProcessor& processor, size_t index)
{
    // The table gives the ID and unit. The parameter tree gives the name, default and range, so
    // the Turtle matches what the running processor reports.
    const auto& description = Lv2::kParameterPorts[index];
    const auto* parameter = processor.apvts.getParameter (description.id);
    jassert (parameter != nullptr);
    const auto& range = parameter->getNormalisableRange();

    std::vector<std::string> statements {
        "a lv2:ControlPort , lv2:InputPort",
        "lv2:index " + std::to_string (Lv2::portOfParameter (index)),
        "lv2:symbol " + quoted (description.id),
        "lv2:name " + quoted (parameter->getName (64).toStdString()),
        "lv2:default " + number (parameter->convertFrom0to1 (parameter->getDefaultValue())),
        "lv2:minimum " + number (range.start),
        "lv2:maximum " + number (range.end),
    };
    for (auto& statement : unitStatements (description.unit))
        statements.push_back (std::move (statement));
    return port (statements);
}

std::string enabledPort()
{
    // Designated lv2:enabled so hosts drive bypass through it. It defaults to 1 (enabled), and
    // notOnGUI keeps it off generic control panels.
    return port ({ "a lv2:ControlPort , lv2:InputPort",
                   "lv2:index " + std::to_string (Lv2::kEnabledPort),
                   "lv2:symbol \"enabled\"",
                   "lv2:name \"Enabled\"",
                   "lv2:default 1",
                   "lv2:minimum 0",
                   "lv2:maximum 1",
                   "lv2:designation lv2:enabled",
                   "lv2:portProperty lv2:toggled , pprops:notOnGUI" });
}

std::string latencyPort()
{
    // An output port through which the plug-in reports its latency in frames, within 0..2048.
    // Hosts pick it up by its lv2:latency designation and reportsLatency property.
    return port ({ "a lv2:ControlPort , lv2:OutputPort",
                   "lv2:index " + std::to_string (Lv2::kLatencyPort),
                   "lv2:symbol \"latency\"",
                   "lv2:name \"Latency\"",
                   "lv2:minimum 0",
                   "lv2:maximum 2048",
                   "lv2:designation lv2:latency",
                   "units:unit units:frame",
                   "lv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI" });
}

std::string freeWheelingPort()
{
    // Set by hosts during faster-than-real-time rendering. It defaults to 0 and is hidden from
    // generic UIs.
    return port ({ "a lv2:ControlPort , lv2:InputPort",
                   "lv2:index " + std::to_string (Lv2::kFreeWheelingPort),
                   "lv2:symbol \"freeWheeling\"",
                   "lv2:name \"Free-wheeling\"",
                   "lv2:default 0",
                   "lv2:minimum 0",
                   "lv2:maximum 1",
                   "lv2:designation lv2:freeWheeling",
                   "lv2:portProperty lv2:toggled , pprops:notOnGUI" });
}

std::string ports (const NUVEL37AudioProcessor& processor)
{
    std::vector<std::string> all;
    // Audio inputs come first, then outputs, parameters and the three fixed ports. The indices
    // come from the Lv2 constants, so this order only shapes the text; the list holds 2 ×
    // kNumAudioChannels + kNumParameterPorts + 3 entries.
    for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
        all.push_back (audioPort (Lv2::kAudioIn + c, true, c));
    for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
        all.push_back (audioPort (Lv2::kAudioOut + c, false, c));
    for (size_t i = 0; i < Lv2::kNumParameterPorts; ++i)
        all.push_back (parameterPort (processor, i));
    all.push_back (enabledPort());
    all.push_back (latencyPort());
    all.push_back (freeWheelingPort());

    std::string text = "    lv2:port ";
    for (size_t i = 0; i < all.size(); ++i)
        text += all[i] + (i + 1 < all.size() ? " , " : " .\n");
    return text;
}

//==============================================================================
std::string pluginDescription()
{
    // A processor is built only to read its parameter metadata and is destroyed when the
    // description has been built.
    const NUVEL37AudioProcessor processor;
    // Splits the version string at its dots, so "1.4.2" gives minorVersion 4 and microVersion 2;
    // the major part is not written.
    const auto version = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", {});

    // The plug-in subject ends with the port list, then come the two group subjects and the UI
    // subject. The UI requires instance-access, so it reaches the plug-in instance directly.
    return std::string (kPrefixes) + uri (Lv2::kPluginUri) + "\n"
           "    a lv2:Plugin , lv2:SpectralPlugin , doap:Project ;\n"
           "    doap:name \"NUVEL37\" ;\n"
           "    rdfs:comment " + quoted (JucePlugin_Desc) + " ;\n"
           "    doap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
           "    doap:maintainer [ foaf:name \"kestrova\" ; foaf:homepage <http://kestrova.audio> ] ;\n"
           "    lv2:minorVersion " + version[1].toStdString() + " ;\n"
           "    lv2:microVersion " + version[2].toStdString() + " ;\n"
           "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
           "    opts:supportedOption bufsz:maxBlockLength ;\n"
           "    lv2:extensionData state:interface ;\n"
           "    ui:ui " + uri (Lv2::kUiUri) + " ;\n"
           "    pg:mainInput " + uri (groupUri (true)) + " ;\n"
           "    pg:mainOutput " + uri (groupUri (false)) + " ;\n"
           + ports (processor) + "\n"
           + portGroup (true) + "\n" + portGroup (false) + "\n"
           + uri (Lv2::kUiUri) + "\n"
           "    a ui:X11UI ;\n"
           "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface , ui:parent ;\n"
           "    lv2:optionalFeature ui:resize , ui:touch ;\n"
           "    lv2:extensionData ui:idleInterface .\n";
}

std::string presetHeader (const FactoryPreset& preset)
{
    // Shared by the manifest and the preset files, so both declare the same URI, class, plug-in
    // and label. It ends in " ;", so every caller appends at least one more statement and the
    // closing " .".
    return uri (presetUri (preset)) + "\n"
           "    a pset:Preset ;\n"
           "    lv2:appliesTo " + uri (Lv2::kPluginUri) + " ;\n"
           "    rdfs:label " + quoted (preset.name) + " ;\n";
}

/** A preset is port values only, so that any host that sets control ports applies it. */
std::string presetDescription (const FactoryPreset& preset)
{
    std::string text = std::string (kPrefixes) + presetHeader (preset)
                       + "    rdfs:comment " + quoted (preset.description) + " ;\n    lv2:port ";
    // Each setting becomes a blank node that pairs a port symbol with its value. This lets a host
    // apply the preset by setting control ports alone.
    const auto settings = settingsOf (preset);
    for (size_t i = 0; i < settings.size(); ++i)
        text += std::string ("[\n        lv2:symbol ") + quoted (settings[i].id) + " ;\n        pset:value "
                + number (settings[i].value) + "\n    ]" + (i + 1 < settings.size() ? " , " : " .\n");
    return text;
}

std::string manifest()
{
    // The plug-in and the UI name the same binary and the same description file.
    std::string text = std::string (kPrefixes)
                       + uri (Lv2::kPluginUri) + "\n"
                         "    a lv2:Plugin ;\n"
                         "    lv2:binary " + uri (Lv2::kBinaryName) + " ;\n"
                         "    rdfs:seeAlso " + uri (kPluginFile) + " .\n\n"
                       + uri (Lv2::kUiUri) + "\n"
                         "    a ui:X11UI ;\n"
                         "    ui:binary " + uri (Lv2::kBinaryName) + " ;\n"
                         "    rdfs:seeAlso " + uri (kPluginFile) + " .\n";
    for (const auto& preset : kFactoryPresets)
        text += "\n" + presetHeader (preset) + "    rdfs:seeAlso " + uri (presetFile (preset)) + " .\n";
    return text;
}
} // namespace

juce::StringPairArray lv2BundleTurtle()
{
    juce::StringPairArray files;
    // Keys are bundle-relative paths, so preset keys carry the presets/ folder.
    // StringPairArray::set replaces an existing key, so two presets with the same slug would leave
    // a single file.
    files.set ("manifest.ttl", manifest());
    files.set (kPluginFile, pluginDescription());
    for (const auto& preset : kFactoryPresets)
        files.set (presetFile (preset), presetDescription (preset));
    return files;
}
