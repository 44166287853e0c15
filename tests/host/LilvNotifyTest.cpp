// SPDX-License-Identifier: GPL-3.0-or-later

// The built LV2 bundle loaded with lilv, the way small LV2 hosts load it, reading the parameter
// values that the plug-in tells the host on its notify port. No JUCE on this side: the host must
// see exactly what any LV2 host sees.

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// int32_t because the block size is also the value of the maxBlockLength option, which is an
// atom:Int.
constexpr double kSampleRate = 48000.0;
constexpr int32_t kBlockSize = 256;
// The capacity in bytes of each atom port buffer, for both the control input and the notify
// output.
constexpr size_t kAtomBufferBytes = 16384;

const std::string kPluginUri = NUVEL37_LV2_URI;

// A parameter's property URI is the plug-in URI, a colon and the id; readNotifications strips the
// same prefix.
std::string parameterUri (const std::string& id) { return kPluginUri + ":" + id; }

using Values = std::map<std::string, float>;

// Eleven values, the message count the first test expects after instantiation.
const Values& defaults()
{
    static const Values values {
        { "lowFreq", 300.0f },  { "highFreq", 1500.0f },  { "shiftSemitones", 0.0f },
        { "lowFreq2", 3000.0f }, { "highFreq2", 6000.0f }, { "shiftSemitones2", 0.0f },
        { "outputGain", 0.0f },  { "bypass", 0.0f },       { "highRes", 0.0f },
        { "band1On", 1.0f },     { "band2On", 1.0f },
    };
    return values;
}

/** URIs to URIDs and back, shared by the plug-in and the host. */
class UridMap
{
public:
    // The same scheme as a position plus one, so 0 is never handed out.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    // Returned by value; an unknown URID gives an empty string, which fails the prefix test in
    // readNotifications.
    std::string unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : std::string();
    }

    // Only map is offered as a feature; the plug-in gets no unmap here.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::mutex mutex;
    std::vector<std::string> uris;
};

/** An atom sequence buffer, aligned as LV2 requires. */
struct AtomBuffer
{
    // 64-bit words keep the buffer 8-byte aligned; 16384 bytes are 2048 words.
    std::vector<uint64_t> storage = std::vector<uint64_t> (kAtomBufferBytes / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
};

/** Everything the plug-in needs from its host: the features it requires and the world it lives in. */
class Host
{
public:
    // Only the plug-in's own bundle is loaded; plugin stays null when it is not found, which the
    // fixture's SetUp asserts.
    Host()
    {
        const std::string bundle = std::string (NUVEL37_LV2_BUNDLE) + "/";
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        LilvNode* pluginUri = lilv_new_uri (world, kPluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
    }

    ~Host() { lilv_world_free (world); }

    // Member order matters: world comes before plugin, and urids before options, whose initialiser
    // maps URIs through it.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap urids;

    // The option's value points at this member, so it is declared before options and lives as long
    // as the host.
    const int32_t maxBlockSize = kBlockSize;
    // One maxBlockLength option of 256 as an atom:Int, then the zeroed entry with a null value
    // that ends an options array.
    const std::array<LV2_Options_Option, 2> options { {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    } };

    const LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    // const_cast only because LV2_Feature's data is a plain void pointer.
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
    // This feature carries no data; its presence promises that no run exceeds the maximum block
    // length.
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Null-terminated; each Instance keeps a reference to its Host, so the host must outlive it.
    const std::array<const LV2_Feature*, 4> features { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
};

/** One instance with every port connected, run block by block as a host runs it. */
class Instance
{
public:
    // On a failed instantiation the constructor stops early, and operator bool then reports false.
    explicit Instance (Host& hostIn) : host (hostIn)
    {
        instance = lilv_plugin_instantiate (host.plugin, kSampleRate, host.features.data());
        if (instance == nullptr)
            return;

        for (auto& channel : audio)
            channel.assign (kBlockSize, 0.0f);

        // A symbol the bundle lacks clears allPortsFound instead of stopping, so the test sees the
        // gap through operator bool.
        connect ("audio_in_1", audio[0].data());
        connect ("audio_in_2", audio[1].data());
        connect ("audio_out_1", audio[2].data());
        connect ("audio_out_2", audio[3].data());
        connect ("in", control.sequence());
        connect ("out", notify.sequence());
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);

        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    // True only when the plug-in was instantiated and every symbol connected above was found.
    explicit operator bool() const { return instance != nullptr && allPortsFound; }

    /** Queues a patch:Set of a parameter for the next run, as a host's generic controls do. */
    void set (const std::string& id, float value)
    {
        // The first queued message opens the sequence, timed in frames (unit 0); later messages
        // are appended until run closes it.
        if (! setsPending)
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        LV2_Atom_Forge_Frame object;
        // Each message is an event at frame 0 holding a patch:Set object, with patch:property as
        // the parameter's URID and patch:value as a float.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, host.urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, host.urids.map (parameterUri (id).c_str()));
        lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
        setsPending = true;
    }

    /** Queues a patch:Get for every value, as hosts ask when they open their controls. */
    void ask()
    {
        if (! setsPending)
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        // A patch:Get with neither subject nor property, which the tests expect to be answered
        // with every value.
        lv2_atom_forge_object (&forge, &object, 0, host.urids.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &object);
        setsPending = true;
    }

    // Deactivates and reactivates with no run in between; the test expects every value to be
    // announced again afterwards.
    void reactivate()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_activate (instance);
    }

    /** Runs one block of silence and returns the parameter values announced on the notify port;
        count receives the number of patch:Set messages. */
    Values run (int* count = nullptr)
    {
        // With nothing queued, the input is written by hand as an empty sequence: only the body
        // header, with frame time units and no events.
        if (! setsPending)
        {
            auto* in = control.sequence();
            in->atom.type = host.urids.map (LV2_ATOM__Sequence);
            in->atom.size = sizeof (LV2_Atom_Sequence_Body);
            in->body = { 0, 0 };
        }
        else
        {
            // Closing the sequence frame fixes its size over all the queued events.
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }

        // The host hands over the notify buffer's capacity in an atom:Chunk; the plug-in writes.
        auto* out = notify.sequence();
        out->atom.type = host.urids.map (LV2_ATOM__Chunk);
        // The capacity is the buffer minus the atom header, 16384 - 8 = 16376 bytes; after the run
        // the buffer is read as a sequence.
        out->atom.size = static_cast<uint32_t> (kAtomBufferBytes - sizeof (LV2_Atom));

        lilv_instance_run (instance, kBlockSize);

        // The forge is rewound to the start of the control buffer, so the next block's messages
        // overwrite this block's.
        setsPending = false;
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.sequence()), kAtomBufferBytes);
        return readNotifications (count);
    }

    LilvState* saveState()
    {
        // The caller owns the state; portValue answers only for freeWheeling and enabled and
        // returns null for every other symbol.
        return lilv_state_new_from_instance (host.plugin, instance, &host.urids.mapFeature, nullptr, nullptr, nullptr,
                                             nullptr, &portValue, this, 0, host.features.data());
    }

    void restore (const LilvState* state)
    {
        // No set-value callback is given, so no port values are applied from the state; the
        // parameters come back through the plug-in's own restore.
        lilv_state_restore (state, instance, nullptr, nullptr, 0, host.features.data());
    }

private:
    void connect (const char* symbol, void* data)
    {
        LilvNode* node = lilv_new_string (host.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (host.plugin, node);
        lilv_node_free (node);

        if (port == nullptr)
        {
            allPortsFound = false;
            return;
        }
        // The index comes from the bundle, not from the order of connection.
        lilv_instance_connect_port (instance, lilv_port_get_index (host.plugin, port), data);
    }

    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& instance = *static_cast<Instance*> (self);
        *size = sizeof (float);
        *type = instance.host.urids.map (LV2_ATOM__Float);
        if (std::string (symbol) == "freeWheeling")
            return &instance.freeWheeling;
        if (std::string (symbol) == "enabled")
            return &instance.enabled;
        return nullptr;
    }

    Values readNotifications (int* count)
    {
        const auto patchSet = host.urids.map (LV2_PATCH__Set);
        const auto objectType = host.urids.map (LV2_ATOM__Object);
        const auto uridType = host.urids.map (LV2_ATOM__URID);
        const auto floatType = host.urids.map (LV2_ATOM__Float);

        Values values;
        int messages = 0;
        // Walks the events the plug-in wrote; anything that is not a patch:Set object is skipped.
        LV2_ATOM_SEQUENCE_FOREACH (notify.sequence(), event)
        {
            if (event->body.type != objectType)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Key and pointer pairs ended by 0; a key absent from the object leaves its pointer
            // null.
            lv2_atom_object_get (object, host.urids.map (LV2_PATCH__property), &property,
                                 host.urids.map (LV2_PATCH__value), &value, 0);
            // Counted before the checks below, so a patch:Set with a missing or mistyped property
            // or value still adds to the count.
            ++messages;
            if (property == nullptr || value == nullptr || property->type != uridType || value->type != floatType)
                continue;

            const auto uri = host.urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            const auto prefix = kPluginUri + ":";
            // Keeps only this plug-in's parameters, cutting off the plug-in URI and colon to leave
            // the id; a repeated id keeps its last value.
            if (uri.rfind (prefix, 0) == 0)
                values[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }

        if (count != nullptr)
            *count = messages;
        return values;
    }

    Host& host;
    LilvInstance* instance = nullptr;
    bool allPortsFound = true;

    std::array<std::vector<float>, 4> audio;
    AtomBuffer control, notify;
    // Backing storage for the three control ports; enabled starts at 1.
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;

    // Initialised after host and control, which are declared above it: the forge maps URIs through
    // the host and writes into control's buffer.
    LV2_Atom_Forge forge = [this] {
        LV2_Atom_Forge f;
        lv2_atom_forge_init (&f, &host.urids.mapFeature);
        lv2_atom_forge_set_buffer (&f, reinterpret_cast<uint8_t*> (control.sequence()), kAtomBufferBytes);
        return f;
    }();
    LV2_Atom_Forge_Frame sequenceFrame {};
    bool setsPending = false; // messages queued for the next run
};

void expectValues (const Values& announced, const Values& expected)
{
    // The size check catches ids announced but not expected, and the loop catches missing ones,
    // comparing within EXPECT_FLOAT_EQ's four units in the last place.
    EXPECT_EQ (announced.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        const auto it = announced.find (id);
        if (it == announced.end())
            ADD_FAILURE() << id << " was not announced";
        else
            EXPECT_FLOAT_EQ (it->second, value) << id;
    }
}

class LilvNotifyTest : public testing::Test
{
protected:
    // The Host is built before SetUp, so this only checks that it found the plug-in; a failure
    // skips the test body.
    void SetUp() override { ASSERT_NE (host.plugin, nullptr) << "no " << kPluginUri << " in " << NUVEL37_LV2_BUNDLE; }

    Host host;
};

TEST_F (LilvNotifyTest, EveryDefaultIsAnnouncedOnceAfterInstantiation)
{
    Instance plugin (host);
    ASSERT_TRUE (plugin);

    int first = 0;
    // The map keeps one entry per id, so a count of 11 also shows that no parameter was announced
    // twice.
    expectValues (plugin.run (&first), defaults());
    EXPECT_EQ (first, 11);

    // Told once, not every block: a quiet block carries no messages at all.
    int messages = -1;
    plugin.run (&messages);
    EXPECT_EQ (messages, 0);
}

TEST_F (LilvNotifyTest, EveryValueIsAnnouncedAfterAStateRestore)
{
    const Values changes { { "lowFreq", 200.0f }, { "highFreq", 4000.0f }, { "shiftSemitones", 2.0f }, { "band2On", 0.0f } };

    Instance source (host);
    ASSERT_TRUE (source);
    // One block first, so the announcement that follows instantiation is consumed before the
    // changes are sent.
    source.run();
    for (const auto& [id, value] : changes)
        source.set (id, value);
    // This run applies the queued patch:Set messages before the state is saved.
    source.run();

    std::unique_ptr<LilvState, decltype (&lilv_state_free)> state (source.saveState(), &lilv_state_free);
    ASSERT_NE (state, nullptr);

    Instance restored (host);
    ASSERT_TRUE (restored);
    // Consumes the restored instance's own default announcement, so what the last run returns
    // comes from the restore.
    restored.run();
    restored.restore (state.get());

    // Unchanged parameters too: a host that saw nothing since instantiation must still end up
    // with every value of the restored state.
    auto expected = defaults();
    for (const auto& [id, value] : changes)
        expected[id] = value;
    expectValues (restored.run(), expected);
}
TEST_F (LilvNotifyTest, EveryValueIsAnnouncedWhenTheHostAsksOrActivatesAgain)
{
    Instance plugin (host);
    ASSERT_TRUE (plugin);
    plugin.run();
    plugin.set ("lowFreq", 500.0f);
    // The change takes effect in this block, so later announcements must carry 500 for lowFreq.
    plugin.run();

    auto expected = defaults();
    expected["lowFreq"] = 500.0f;

    plugin.ask();
    // The patch:Get is answered in the same block with every value.
    expectValues (plugin.run(), expected);

    int messages = -1;
    plugin.run (&messages);
    EXPECT_EQ (messages, 0);

    plugin.reactivate();
    // Reactivation alone, with no message queued, must bring every value again.
    expectValues (plugin.run(), expected);
}
} // namespace
