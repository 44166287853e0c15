// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProcessorSetup.h"

#include "ToolErrors.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/PresetState.h"

#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>

namespace
{
struct ResolvedAssignment
{
    juce::RangedAudioParameter* parameter;
    float plainValue;
};

bool isSwitch (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

std::string validIdentifiers()
{
    std::string list;
    for (const auto* id : ParamIds::hostOrder)
        list += (list.empty() ? "" : ", ") + std::string (id);
    return list;
}

juce::RangedAudioParameter& findParameter (NUVEL37AudioProcessor& processor, const std::string& id)
{
    if (auto* parameter = processor.apvts.getParameter (juce::String (id)))
        return *parameter;
    throw UsageError ("unknown parameter '" + id + "'; valid identifiers: " + validIdentifiers());
}

float parseSwitch (const std::string& id, const std::string& text)
{
    const auto lower = juce::String (text).trim().toLowerCase();
    if (lower == "on" || lower == "1" || lower == "true")
        return 1.0f;
    if (lower == "off" || lower == "0" || lower == "false")
        return 0.0f;
    throw UsageError ("value '" + text + "' for " + id + " is not on/off, 1/0 or true/false");
}

std::string formatNumber (double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

/** Limits the value to the parameter's range as a host does, and says so. */
float clampToRange (const std::string& id, double value, const juce::NormalisableRange<float>& range,
                    const Reporter& reporter)
{
    const double clamped = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value);
    if (clamped != value)
        reporter.warn (id + "=" + formatNumber (value) + " is outside " + formatNumber (range.start) + " .. "
                       + formatNumber (range.end) + "; using " + formatNumber (clamped));
    return static_cast<float> (clamped);
}

ResolvedAssignment resolve (NUVEL37AudioProcessor& processor, const ParameterAssignment& assignment,
                            const Reporter& reporter)
{
    auto& parameter = findParameter (processor, assignment.id);
    if (isSwitch (parameter))
        return { &parameter, parseSwitch (assignment.id, assignment.value) };

    const double value = parseStrictNumber (assignment.value, assignment.id);
    return { &parameter, clampToRange (assignment.id, value, parameter.getNormalisableRange(), reporter) };
}

std::string readWholeFile (const std::filesystem::path& file, const char* what)
{
    const auto problem = describeUnreadable (file);
    if (! problem.empty())
        throw ToolError ("cannot read " + std::string (what) + " '" + file.string() + "': " + problem);

    juce::MemoryBlock data;
    if (! juce::File (juce::String (std::filesystem::absolute (file).string())).loadFileAsData (data))
        throw ToolError ("cannot read " + std::string (what) + " '" + file.string() + "'");
    return { static_cast<const char*> (data.getData()), data.getSize() };
}

/** Units shown by --list-params; the parameters themselves carry no unit label. */
std::string unitOf (const juce::String& id)
{
    using namespace ParamIds;
    static const std::map<juce::String, std::string> units {
        { lowFreq, "Hz" },         { highFreq, "Hz" },          { lowFreq2, "Hz" }, { highFreq2, "Hz" },
        { shiftSemitones, "st" }, { shiftSemitones2, "st" }, { outputGain, "dB" },
    };
    const auto found = units.find (id);
    return found == units.end() ? std::string() : found->second;
}

std::string rangeText (const juce::RangedAudioParameter& parameter)
{
    if (isSwitch (parameter))
        return "off/on";
    const auto unit = unitOf (parameter.getParameterID());
    return parameter.getText (0.0f, 0).toStdString() + " .. " + parameter.getText (1.0f, 0).toStdString()
           + (unit.empty() ? "" : " " + unit);
}
} // namespace

void applyProcessorSetup (NUVEL37AudioProcessor& processor, const ProcessorSetup& setup, const Reporter& reporter)
{
    if (setup.preset)
        applyPresetByName (processor, *setup.preset);
    if (setup.stateFile)
        loadStateFile (processor, *setup.stateFile);
    applyAssignments (processor, setup.assignments, reporter);
    applySolo (processor, setup.solo);
}

void applyAssignments (NUVEL37AudioProcessor& processor,
                       const std::vector<ParameterAssignment>& assignments,
                       const Reporter& reporter)
{
    std::vector<ResolvedAssignment> resolved;
    resolved.reserve (assignments.size());
    for (const auto& assignment : assignments)
        resolved.push_back (resolve (processor, assignment, reporter));

    for (const auto& [parameter, plainValue] : resolved)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void applyPresetByName (NUVEL37AudioProcessor& processor, const std::string& name)
{
    // Only names from the compiled-in table are accepted: a preset name never reaches the file system.
    const auto* preset = findFactoryPreset (name);
    if (preset == nullptr)
    {
        std::string names;
        for (const auto& known : kFactoryPresets)
            names += (names.empty() ? "" : ", ") + std::string (known.name);
        throw UsageError ("unknown preset '" + name + "'; presets: " + names);
    }
    applyFactoryPreset (processor, *preset);
}

std::string describePresets()
{
    std::ostringstream out;
    for (const auto& preset : kFactoryPresets)
        out << std::left << std::setw (19) << preset.name << preset.description << '\n';
    return out.str();
}

void applySolo (NUVEL37AudioProcessor& processor, SoloChoice solo)
{
    processor.soloBand1.store (solo == SoloChoice::band1 || solo == SoloChoice::both);
    processor.soloBand2.store (solo == SoloChoice::band2 || solo == SoloChoice::both);
}

void loadStateFile (NUVEL37AudioProcessor& processor, const std::filesystem::path& file)
{
    const auto block = readWholeFile (file, "state file");

    // The processor ignores a block it cannot use without a word; here that would render with the
    // wrong settings while looking like success. An accepted block replaces the whole tree, so a
    // marker left on the old root tells the two apart, and the processor stays the only judge of
    // what a usable block is (the parsing itself is not repeated here).
    static const juce::Identifier marker { "nuvel37RenderUnrestored" };
    processor.apvts.state.setProperty (marker, true, nullptr);
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    const bool restored = ! processor.apvts.state.hasProperty (marker);
    processor.apvts.state.removeProperty (marker, nullptr);

    if (! restored)
        throw ToolError ("'" + file.string() + "' is not a NUVEL37 state block");
}

std::string saveStateBlock (NUVEL37AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

std::string describeParameters (NUVEL37AudioProcessor& processor)
{
    std::ostringstream out;
    out << std::left << std::setw (17) << "ID" << std::setw (18) << "NAME" << std::setw (22) << "RANGE"
        << std::setw (10) << "DEFAULT" << "CURRENT\n";

    for (const auto* id : ParamIds::hostOrder)
    {
        const auto& parameter = *processor.apvts.getParameter (id);
        out << std::left << std::setw (17) << id << std::setw (18) << parameter.getName (64).toStdString()
            << std::setw (22) << rangeText (parameter)
            << std::setw (10) << parameter.getText (parameter.getDefaultValue(), 0).toStdString()
            << parameter.getCurrentValueAsText().toStdString() << '\n';
    }
    return out.str();
}
