// SPDX-License-Identifier: GPL-3.0-or-later

// The LV2 entry point: JUCE's plug-in client with what it leaves out of the patch protocol.
//
// JUCE 7's LV2 client never answers a host's patch:Get and, once running, tells the host of a
// parameter only when its value changes. Hosts that ask for every value (Ardour's generic
// controls do, when they open) or that activate an instance again were left showing values they
// never received. This unit wraps JUCE's descriptor, which the build renames to
// juceLv2Descriptor: after JUCE's run it appends a patch:Set for every parameter to the notify
// port whenever the host asked with patch:Get or activated the instance again.
//
// The instance handle stays JUCE's own, since JUCE's editor reaches its instance through the
// host's instance-access feature and its state interface takes that handle too. What this unit
// keeps per instance is therefore found through a fixed table keyed by the handle: no lock or
// allocation on the audio thread.

#include "core/PluginProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
/** Calls fn for each event of a sequence (LV2's iteration macro trips -Wparentheses). */
template <typename Fn>
void forEachEvent (const LV2_Atom_Sequence& sequence, Fn&& fn)
{
    for (auto* event = lv2_atom_sequence_begin (&sequence.body);
         ! lv2_atom_sequence_is_end (&sequence.body, sequence.atom.size, event);
         event = lv2_atom_sequence_next (event))
        fn (*event);
}

/** What an instance needs to answer for its parameters. */
class PatchResponder
{
public:
    PatchResponder (NUVEL37AudioProcessor& processorIn, const LV2_URID_Map& map)
        : processor (processorIn),
          patchGet (mapUri (map, LV2_PATCH__Get)),
          patchSet (mapUri (map, LV2_PATCH__Set)),
          patchSubject (mapUri (map, LV2_PATCH__subject)),
          patchProperty (mapUri (map, LV2_PATCH__property)),
          patchValue (mapUri (map, LV2_PATCH__value)),
          atomObject (mapUri (map, LV2_ATOM__Object)),
          atomBlank (mapUri (map, LV2_ATOM__Blank)),
          atomUrid (mapUri (map, LV2_ATOM__URID)),
          atomSequence (mapUri (map, LV2_ATOM__Sequence)),
          pluginUri (mapUri (map, JucePlugin_LV2URI)),
          controlPort (static_cast<uint32_t> (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels())),
          notifyPort (controlPort + 1)
    {
        // JUCE's client names each parameter by the plug-in's URI, a colon and the identifier.
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                parameterUris.push_back (mapUri (map, (juce::String (JucePlugin_LV2URI) + ":" + withId->getParameterID()).toRawUTF8()));
            else
                parameterUris.push_back (0);

        auto forgeMap = map; // the forge maps its types once and keeps no reference
        lv2_atom_forge_init (&forge, &forgeMap);
    }

    void connect (uint32_t port, void* data)
    {
        if (port == controlPort)
            control = static_cast<const LV2_Atom_Sequence*> (data);
        else if (port == notifyPort)
            notify = static_cast<LV2_Atom_Sequence*> (data);
    }

    /** A host that activates an instance again may have forgotten what it was told before. The
        first activation needs nothing: JUCE's client has every value queued since instantiation. */
    void activated() noexcept
    {
        answerPending = answerPending || activatedBefore;
        activatedBefore = true;
    }

    /** The host's capacity of the notify buffer, read before JUCE's run overwrites it. */
    uint32_t notifyCapacity() const noexcept { return notify != nullptr ? notify->atom.size : 0; }

    void afterRun (uint32_t capacity) noexcept
    {
        if (hostAskedForValues() || answerPending)
            answerPending = ! appendEveryValue (capacity);
    }

private:
    static LV2_URID mapUri (const LV2_URID_Map& map, const char* uri) { return map.map (map.handle, uri); }

    bool hostAskedForValues() const noexcept
    {
        if (control == nullptr || control->atom.type != atomSequence)
            return false;

        bool asked = false;
        forEachEvent (*control, [&] (const LV2_Atom_Event& event) {
            if (event.body.type != atomObject && event.body.type != atomBlank)
                return;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
            if (object->body.otype != patchGet)
                return;

            const LV2_Atom* subject = nullptr;
            lv2_atom_object_get (object, patchSubject, &subject, 0);
            asked = asked || subject == nullptr
                    || (subject->type == atomUrid && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == pluginUri);
        });
        return asked;
    }

    /** Appends a patch:Set for every parameter after what JUCE's run wrote; false when the host
        gave no notify buffer or too small a one. */
    bool appendEveryValue (uint32_t capacity) noexcept
    {
        if (notify == nullptr || notify->atom.type != atomSequence || capacity < sizeof (LV2_Atom))
            return false;

        // Our events follow JUCE's, so they take the time of its last one.
        int64_t frames = 0;
        forEachEvent (*notify, [&] (const LV2_Atom_Event& event) { frames = event.time.frames; });

        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto urid = parameterUris[static_cast<size_t> (i)];
            if (urid != 0 && ! appendValue (capacity - static_cast<uint32_t> (sizeof (LV2_Atom)), frames, urid, plainValue (*parameters[i])))
                return false;
        }
        return true;
    }

    /** The value as JUCE's client reports it: in the parameter's own units. */
    static float plainValue (const juce::AudioProcessorParameter& parameter) noexcept
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
            return ranged->convertFrom0to1 (ranged->getValue());
        return parameter.getValue();
    }

    bool appendValue (uint32_t bodyCapacity, int64_t frames, LV2_URID property, float value) noexcept
    {
        alignas (LV2_Atom_Event) std::array<uint8_t, 128> buffer {};
        auto* event = reinterpret_cast<LV2_Atom_Event*> (buffer.data());
        event->time.frames = frames;

        constexpr auto bodyOffset = offsetof (LV2_Atom_Event, body);
        lv2_atom_forge_set_buffer (&forge, buffer.data() + bodyOffset, buffer.size() - bodyOffset);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);

        return lv2_atom_sequence_append_event (notify, bodyCapacity, event) != nullptr;
    }

    NUVEL37AudioProcessor& processor;
    const LV2_URID patchGet, patchSet, patchSubject, patchProperty, patchValue, atomObject, atomBlank, atomUrid, atomSequence, pluginUri;
    const uint32_t controlPort, notifyPort;
    std::vector<LV2_URID> parameterUris;
    LV2_Atom_Forge forge {};

    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    bool activatedBefore = false, answerPending = false;
};

/** Responders by JUCE's instance handle. A slot's responder is written only while its handle
    matches no instance, so a lookup never reads one that is changing. */
class ResponderTable
{
public:
    static constexpr size_t kSlots = 256;

    /** False when every slot is taken; that instance then runs as JUCE's client alone. */
    bool add (LV2_Handle handle, std::unique_ptr<PatchResponder> responder)
    {
        for (auto& slot : slots)
        {
            LV2_Handle free = nullptr;
            if (! slot.handle.compare_exchange_strong (free, claimed(), std::memory_order_acq_rel))
                continue;
            slot.responder = std::move (responder);
            slot.handle.store (handle, std::memory_order_release);
            return true;
        }
        return false;
    }

    void remove (LV2_Handle handle)
    {
        for (auto& slot : slots)
        {
            LV2_Handle current = handle;
            if (! slot.handle.compare_exchange_strong (current, claimed(), std::memory_order_acq_rel))
                continue;
            slot.responder.reset();
            slot.handle.store (nullptr, std::memory_order_release);
        }
    }

    PatchResponder* find (LV2_Handle handle) const noexcept
    {
        for (const auto& slot : slots)
            if (slot.handle.load (std::memory_order_acquire) == handle)
                return slot.responder.get();
        return nullptr;
    }

private:
    /** Marks a slot taken while its responder moves in; matches no instance. */
    LV2_Handle claimed() noexcept { return this; }

    struct Slot
    {
        std::atomic<LV2_Handle> handle { nullptr };
        std::unique_ptr<PatchResponder> responder;
    };
    std::array<Slot, kSlots> slots;
};

ResponderTable& responders()
{
    static ResponderTable table;
    return table;
}

const LV2_Descriptor& jucesDescriptor() { return *juceLv2Descriptor (0); }

const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto& juce = jucesDescriptor();
    auto* handle = juce.instantiate (&juce, rate, bundle, features);
    auto* processor = NUVEL37AudioProcessor::takeNewestLv2Instance();

    if (handle != nullptr && processor != nullptr)
        if (const auto* map = findMap (features))
            responders().add (handle, std::make_unique<PatchResponder> (*processor, *map));
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    jucesDescriptor().connect_port (handle, port, data);
    if (auto* responder = responders().find (handle))
        responder->connect (port, data);
}

void activate (LV2_Handle handle)
{
    jucesDescriptor().activate (handle);
    if (auto* responder = responders().find (handle))
        responder->activated();
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto* responder = responders().find (handle);
    const auto capacity = responder != nullptr ? responder->notifyCapacity() : 0;

    jucesDescriptor().run (handle, numSamples);

    if (responder != nullptr)
        responder->afterRun (capacity);
}

void deactivate (LV2_Handle handle) { jucesDescriptor().deactivate (handle); }

void cleanup (LV2_Handle handle)
{
    responders().remove (handle);
    jucesDescriptor().cleanup (handle);
}

const void* extensionData (const char* uri) { return jucesDescriptor().extension_data (uri); }
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { jucesDescriptor().URI, instantiate, connectPort, activate,
                                             run,                   deactivate,  cleanup,     extensionData };
    return &descriptor;
}
