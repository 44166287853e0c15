// SPDX-License-Identifier: GPL-3.0-or-later

// The built LV2 bundle loaded with the system's lilv, the way small LV2 hosts load it: what the
// bundle says of every port, what a run with port values does, and states and presets as lilv
// keeps and applies them. No JUCE on this side: the host must see exactly what any LV2 host sees.

#include "core/FactoryPresets.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Every instance in this file runs at this rate, and the block size is both the length of each
// audio buffer and the frame count passed to each run.
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlockSize = 256;

// The plug-in URI, which is also the prefix of the factory preset URIs built in the preset test.
const std::string kPluginUri = NUVEL37_LV2_URI;

// One row of what a host must read back; the minimum, maximum and default are compared exactly
// with the floats lilv parses from the bundle.
struct ParameterPort
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // units: URI, or empty for a toggle
};

// What a host must read from the bundle, in port order after the four audio ports.
const std::vector<ParameterPort>& expectedParameterPorts()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid; defaultValues() takes its expected state from these same rows.
    static const std::vector<ParameterPort> ports {
        { "lowFreq", "Low Frequency", 20.0f, 8000.0f, 300.0f, "hz" },
        { "highFreq", "High Frequency", 20.0f, 8000.0f, 1500.0f, "hz" },
        { "shiftSemitones", "Formant Shift", -2.0f, 2.0f, 0.0f, "semitone12TET" },
        { "lowFreq2", "Low Frequency 2", 20.0f, 15000.0f, 3000.0f, "hz" },
        { "highFreq2", "High Frequency 2", 20.0f, 15000.0f, 6000.0f, "hz" },
        { "shiftSemitones2", "Formant Shift 2", -2.0f, 2.0f, 0.0f, "semitone12TET" },
        { "outputGain", "Output Gain", -24.0f, 12.0f, 0.0f, "db" },
        { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, "" },
        { "highRes", "Hi-Res", 0.0f, 1.0f, 0.0f, "" },
        { "band1On", "Band 1 On", 0.0f, 1.0f, 1.0f, "" },
        { "band2On", "Band 2 On", 0.0f, 1.0f, 1.0f, "" },
    };
    return ports;
}

/** URIs to URIDs, shared by the plug-in and the host. */
class UridMap
{
public:
    // A linear search under the lock: a known URI returns its position plus one, and a new one is
    // appended. URIDs therefore start at 1, and 0, which LV2 reserves for no URID, is never handed
    // out. For example, the first URI gets 1, a second distinct one gets 2, and asking for the
    // first again returns 1.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Zero, or any number past the table, gives null.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // The handle is this object, and the C callbacks reach it through that handle; the mutex makes
    // UridMap neither copyable nor movable, which keeps that pointer valid.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); } };

private:
    std::mutex mutex;
    // Index i holds the URI whose URID is i + 1.
    std::vector<std::string> uris;
};

/** The block from JUCE's own base-64 text form ("<size>.<characters>", six bits a character,
    least significant first), in which the plug-in keeps its state. */
std::string juceBase64Decoded (const std::string& text)
{
    // A character's position in this table is its six-bit value.
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    // Text without the size prefix decodes to an empty block.
    if (dot == std::string::npos)
        return {};
    // The block is sized from the decimal count before the dot and starts zeroed, so bits are only
    // ever ORed in.
    std::string out (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;
    // Each character adds six bits at the running offset, least significant first. The second
    // character's bit 2 is bit 8 overall, so it lands in bit 0 of byte 1. Bits past the declared
    // size are dropped.
    for (size_t i = dot + 1; i < text.size(); ++i, bit += 6)
        for (size_t b = 0, value = alphabet.find (text[i]); b < 6; ++b)
            if (((value >> b) & 1) != 0 && (bit + b) / 8 < out.size())
                out[(bit + b) / 8] = static_cast<char> (out[(bit + b) / 8] | (1 << ((bit + b) % 8)));
    return out;
}

using Values = std::map<std::string, float>;

// Each test gets a fresh lilv world with the plug-in found in it; a fatal assertion in SetUp keeps
// the test body from running.
class LilvHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in classes are defined by LV2's own core bundle, which every host loads.
        LilvNode* core = lilv_new_file_uri (world, nullptr, "/usr/lib/lv2/core.lv2/");
        // The core bundle's manifest is read first and then the core resource itself, so lilv
        // knows LV2's plug-in classes when they are loaded below.
        lilv_world_load_bundle (world, core);
        lilv_world_load_resource (world, core);
        lilv_node_free (core);
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);

        // lilv takes a bundle as a directory URI ending in a slash, hence the appended one.
        const std::string bundle = std::string (NUVEL37_LV2_BUNDLE) + "/";
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        LilvNode* uri = node (kPluginUri);
        // Null when the bundle does not describe this URI; the pointer belongs to the world and is
        // valid until TearDown.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr) << "no " << kPluginUri << " in " << NUVEL37_LV2_BUNDLE;
    }

    // Freeing the world also frees every plug-in and port pointer taken from it, so none of them
    // may be used after this.
    void TearDown() override { lilv_world_free (world); }

    // The caller owns the returned node and frees it with lilv_node_free.
    LilvNode* node (const std::string& uri) { return lilv_new_uri (world, uri.c_str()); }

    // Null for an unknown symbol; the port itself is owned by the plug-in.
    const LilvPort* port (const std::string& symbol)
    {
        LilvNode* name = lilv_new_string (world, symbol.c_str());
        const LilvPort* found = lilv_plugin_get_port_by_symbol (plugin, name);
        lilv_node_free (name);
        return found;
    }

    // With property false this checks the port's class; with true, it checks one of its port
    // properties.
    bool portIs (const LilvPort* p, const std::string& classOrPropertyUri, bool property = false)
    {
        LilvNode* uri = node (classOrPropertyUri);
        const bool is = property ? lilv_port_has_property (plugin, p, uri) : lilv_port_is_a (plugin, p, uri);
        lilv_node_free (uri);
        return is;
    }

    std::string designationOf (const LilvPort* p)
    {
        LilvNode* designation = node (LV2_CORE__designation);
        LilvNodes* values = lilv_port_get_value (plugin, p, designation);
        lilv_node_free (designation);
        // Empty unless the port has exactly one designation, so a missing or doubled designation
        // fails the comparison in the test.
        std::string uri = values != nullptr && lilv_nodes_size (values) == 1 ? lilv_node_as_uri (lilv_nodes_get_first (values)) : "";
        lilv_nodes_free (values);
        return uri;
    }

    // Created when the fixture is constructed, before SetUp, and declared before plugin, which
    // points into it.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
};

/** One instance with every port connected, control ports at the bundle's defaults. */
class Instance
{
public:
    // Storage is sized here and never resized, so every pointer handed to connect_port stays valid
    // for the life of the instance.
    Instance (LilvWorld* world, const LilvPlugin* pluginIn, UridMap& urids)
        : plugin (pluginIn), map { LV2_URID__map, &urids.mapFeature }, unmap { LV2_URID__unmap, &urids.unmapFeature }
    {
        // The feature list ends in null, as LV2 requires; map and unmap are members, so their
        // addresses last as long as the instance.
        features = { &map, &unmap, nullptr };
        instance = lilv_plugin_instantiate (plugin, kSampleRate, features.data());
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // Both vectors have a slot for every port index: control ports use controls[i] and audio
        // ports use audio[i].
        controls.assign (numPorts, 0.0f);
        audio.assign (numPorts, std::vector<float> (kBlockSize, 0.0f));
        std::vector<float> defaults (numPorts, 0.0f);
        // lilv writes NaN where a port declares no default, and the loop turns that into 0.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* p = lilv_plugin_get_port_by_index (plugin, i);
            // Maps each symbol to its index, so that control() can reach a port by name.
            symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, p))] = i;
            const bool isAudio = lilv_port_is_a (plugin, p, audioClass);
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            // Control outputs such as latency are connected to their slot in controls too, and the
            // plug-in writes there.
            lilv_instance_connect_port (instance, i, isAudio ? static_cast<void*> (audio[i].data()) : &controls[i]);
        }
        lilv_node_free (audioClass);
        // Activated before any run; the destructor deactivates the instance before freeing it.
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    // at() throws std::out_of_range for a symbol the bundle lacks; the reference lets tests set an
    // input before a run or read an output after it.
    float& control (const std::string& symbol) { return controls.at (symbols.at (symbol)); }
    void run() { lilv_instance_run (instance, kBlockSize); }

    std::unique_ptr<LilvState, decltype (&lilv_state_free)> save (UridMap& urids)
    {
        // No directories are given, so nothing is written to files; portValue supplies the port
        // values lilv records, and the plug-in saves its own state with the same features it was
        // instantiated with.
        return { lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                               &portValue, this, 0, features.data()),
                 &lilv_state_free };
    }

    void restore (const LilvState* state)
    {
        // setPortValue receives each port value held in the state, and the features are passed
        // again for the plug-in's own restore.
        lilv_state_restore (state, instance, &setPortValue, this, 0, features.data());
    }

private:
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& instance = *static_cast<Instance*> (self);
        *size = sizeof (float);
        *type = static_cast<UridMap*> (static_cast<LV2_URID_Map*> (instance.map.data)->handle)->map (LV2_ATOM__Float);
        // A pointer into controls, valid while this instance lives, which covers the save.
        return &instance.control (symbol);
    }

    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t)
    {
        // Values of any other size are ignored, and the type argument is not checked.
        if (size == sizeof (float))
            static_cast<Instance*> (self)->control (symbol) = *static_cast<const float*> (value);
    }

    const LilvPlugin* plugin;
    LV2_Feature map, unmap;
    std::array<const LV2_Feature*, 3> features {};
    LilvInstance* instance = nullptr;
    std::map<std::string, uint32_t> symbols;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
};

/** The parameter values that the plug-in's stored state block holds. */
Values storedParameters (LilvWorld* world, const LilvState* state, UridMap& urids)
{
    // The state is serialised to Turtle under a fixed base URI, so the plug-in's block is read the
    // way it would be written to disk.
    char* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, state, "urn:test:state", nullptr);
    const std::string turtle = text;
    lilv_free (text);

    std::smatch blob;
    // Looks for the literal of a property ending in :StateString, in the size-dot-characters form.
    // EXPECT is not fatal: with no match the group is empty, decoding gives an empty block, and
    // the result is an empty map, so the caller's comparison fails instead.
    EXPECT_TRUE (std::regex_search (turtle, blob, std::regex (":StateString> \"([0-9]+\\.[A-Za-z0-9.+]*)\""))) << turtle;
    const auto document = juceBase64Decoded (blob[1]);

    Values values;
    // Each PARAM element gives an id and its value as text, which stof converts; a repeated id
    // keeps the later value.
    const std::regex param ("<PARAM id=\"(\\w+)\" value=\"([^\"]+)\"/>");
    for (auto it = std::sregex_iterator (document.begin(), document.end(), param); it != std::sregex_iterator(); ++it)
        values[(*it)[1]] = std::stof ((*it)[2]);
    return values;
}

// Derived from the port table, so the expected state agrees with the declared defaults.
Values defaultValues()
{
    Values values;
    for (const auto& p : expectedParameterPorts())
        values[p.symbol] = p.defaultValue;
    return values;
}
} // namespace

TEST_F (LilvHostTest, EveryParameterIsAControlPortWithItsNameRangeDefaultAndUnit)
{
    const auto& expected = expectedParameterPorts();
    // Four audio ports, one port for each parameter, and then the three designated ports: 4 + 11 +
    // 3 = 18.
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), 4 + expected.size() + 3);

    std::vector<float> minimum (lilv_plugin_get_num_ports (plugin)), maximum (minimum.size()), defaults (minimum.size());
    // One call gives the ranges of every port, indexed by port index, which is why the loop looks
    // up each port's index.
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    LilvNode* unitPredicate = node ("http://lv2plug.in/ns/extensions/units#unit");
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.symbol);
        const LilvPort* p = port (e.symbol);
        ASSERT_NE (p, nullptr);
        const auto index = lilv_port_get_index (plugin, p);
        EXPECT_TRUE (portIs (p, LV2_CORE__ControlPort) && portIs (p, LV2_CORE__InputPort));

        LilvNode* name = lilv_port_get_name (plugin, p);
        EXPECT_STREQ (lilv_node_as_string (name), e.name);
        lilv_node_free (name);
        EXPECT_EQ (minimum[index], e.minimum);
        EXPECT_EQ (maximum[index], e.maximum);
        EXPECT_EQ (defaults[index], e.defaultValue);

        const bool toggle = std::string (e.unit).empty();
        // A port must be a toggle exactly when it has no unit, and logarithmic exactly when its
        // unit is hz.
        EXPECT_EQ (portIs (p, LV2_CORE__toggled, true), toggle);
        EXPECT_EQ (portIs (p, LV2_PORT_PROPS__logarithmic, true), std::string (e.unit) == "hz");
        LilvNodes* units = lilv_port_get_value (plugin, p, unitPredicate);
        // Only the first unit value is read; a port without one gives the empty string, which is
        // what toggles expect.
        const std::string unit = units != nullptr ? lilv_node_as_uri (lilv_nodes_get_first (units)) : "";
        EXPECT_EQ (unit, toggle ? "" : std::string ("http://lv2plug.in/ns/extensions/units#") + e.unit);
        lilv_nodes_free (units);
    }
    lilv_node_free (unitPredicate);
}

TEST_F (LilvHostTest, TheHostsSwitchLatencyAndFreeWheelingAreDesignatedPorts)
{
    struct Designated { const char* symbol; const char* designation; bool input; float defaultValue; };
    const Designated ports[] = {
        { "enabled", LV2_CORE__enabled, true, 1.0f },
        { "latency", LV2_CORE__latency, false, 0.0f },
        { "freeWheeling", LV2_CORE__freeWheeling, true, 0.0f },
    };
    for (const auto& d : ports)
    {
        SCOPED_TRACE (d.symbol);
        const LilvPort* p = port (d.symbol);
        ASSERT_NE (p, nullptr);
        // The designation is compared as a full URI string.
        EXPECT_EQ (designationOf (p), d.designation);
        EXPECT_TRUE (portIs (p, LV2_CORE__ControlPort));
        EXPECT_TRUE (portIs (p, d.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
    }
    // The latency output must also declare that it reports latency.
    EXPECT_TRUE (portIs (port ("latency"), LV2_CORE__reportsLatency, true));

    // Nothing but audio and control ports, and no feature a simple host must offer.
    LilvNode* audioClass = node (LV2_CORE__AudioPort);
    LilvNode* controlClass = node (LV2_CORE__ControlPort);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const LilvPort* p = lilv_plugin_get_port_by_index (plugin, i);
        // A port of any other class, such as an atom port, fails here.
        EXPECT_TRUE (lilv_port_is_a (plugin, p, audioClass) || lilv_port_is_a (plugin, p, controlClass)) << "port " << i;
    }
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    // The instances in this file get only map and unmap, so nothing may be required.
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);

    const LilvPluginClass* pluginClass = lilv_plugin_get_class (plugin);
    // This resolves to the class URI only because SetUp loaded LV2's class data.
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__SpectralPlugin);
}

TEST_F (LilvHostTest, PortValuesSetTheParametersAndTheLatencyFollowsHiRes)
{
    Instance instance (world, plugin, urids);
    instance.run();
    // With Hi-Res off, the latency after a run is 1024 frames; turning Hi-Res on below gives 2048.
    EXPECT_EQ (instance.control ("latency"), 1024.0f);
    // Nothing has been set yet, so the stored block must match the defaults with no id extra or
    // missing.
    EXPECT_EQ (storedParameters (world, instance.save (urids).get(), urids), defaultValues());

    const Values changes { { "lowFreq", 200.0f }, { "highFreq", 4000.0f }, { "shiftSemitones", 2.0f },
                           { "band2On", 0.0f },   { "outputGain", -3.5f },  { "highRes", 1.0f } };
    for (const auto& [symbol, value] : changes)
        instance.control (symbol) = value;
    // The plug-in reads control ports during run, so the new values count only from this block on.
    instance.run();
    EXPECT_EQ (instance.control ("latency"), 2048.0f);

    auto expected = defaultValues();
    for (const auto& [symbol, value] : changes)
        expected[symbol] = value;
    // Every changed value and every untouched default must be stored; values such as -3.5 are
    // exact in float, so equality holds.
    EXPECT_EQ (storedParameters (world, instance.save (urids).get(), urids), expected);
}

TEST_F (LilvHostTest, ASavedStateRestoresByteForByte)
{
    Instance source (world, plugin, urids);
    source.control ("lowFreq2") = 2500.0f;
    source.control ("shiftSemitones2") = -1.25f;
    source.run();
    // Saved after a run, so the plug-in has taken in the new port values.
    const auto saved = source.save (urids);

    Instance restored (world, plugin, urids);
    // The restored instance starts at its defaults, so only the state can bring the changed
    // values.
    restored.restore (saved.get());
    restored.run();
    const auto again = restored.save (urids);
    // Whole-state equality covers the port values and the plug-in's own block, so a save after a
    // restore must reproduce both.
    EXPECT_TRUE (lilv_state_equals (saved.get(), again.get()));
    EXPECT_EQ (storedParameters (world, again.get(), urids)["shiftSemitones2"], -1.25f);
}

TEST_F (LilvHostTest, FactoryPresetsApplyThroughTheirPortValues)
{
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        // Each preset is its own resource, named by the plug-in URI, /presets/ and the preset's
        // slug, and it is loaded before lilv builds a state from it.
        LilvNode* uri = node (kPluginUri + "/presets/" + preset.slug);
        lilv_world_load_resource (world, uri);
        std::unique_ptr<LilvState, decltype (&lilv_state_free)> state (lilv_state_new_from_world (world, &urids.mapFeature, uri),
                                                                        &lilv_state_free);
        lilv_node_free (uri);
        ASSERT_NE (state, nullptr);
        EXPECT_STREQ (lilv_state_get_label (state.get()), preset.name);

        Instance instance (world, plugin, urids);
        // One run before restoring, as with a live instance in a host, and another after it so the
        // preset's port values take effect.
        instance.run();
        instance.restore (state.get());
        instance.run();

        Values expected;
        for (const auto& [id, value] : settingsOf (preset))
            expected[id] = value;
        // The stored block must hold exactly the ids and values that settingsOf gives for this
        // preset, no more and no fewer.
        EXPECT_EQ (storedParameters (world, instance.save (urids).get(), urids), expected);
    }
}
