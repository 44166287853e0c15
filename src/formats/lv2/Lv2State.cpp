// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/lv2/Lv2State.h"

#include "formats/lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cstring>

namespace
{
LV2_URID map (const LV2_URID_Map& urids, const char* uri) { return urids.map (urids.handle, uri); }

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle,
                       uint32_t, const LV2_Feature* const*)
{
    auto& instance = *static_cast<Lv2PluginInstance*> (handle);
    const auto* urids = instance.getUridMap();
    if (urids == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    // Values that came in through the ports reach the parameter tree before it is written.
    instance.publishHostChanges();

    juce::MemoryBlock block;
    instance.getProcessor().getStateInformation (block);
    const auto text = block.toBase64Encoding();
    const auto* utf8 = text.toRawUTF8();

    return store (storeHandle, map (*urids, Lv2::kStateKey), utf8, std::strlen (utf8) + 1,
                  map (*urids, LV2_ATOM__String), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle storeHandle,
                          uint32_t, const LV2_Feature* const*)
{
    auto& instance = *static_cast<Lv2PluginInstance*> (handle);
    const auto* urids = instance.getUridMap();
    if (urids == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* value = retrieve (storeHandle, map (*urids, Lv2::kStateKey), &size, &type, &flags);

    // A preset carries only port values, which the host sets itself: nothing here to restore.
    if (value == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != map (*urids, LV2_ATOM__String) || size == 0)
        return LV2_STATE_ERR_BAD_TYPE;

    // The text ends at its terminating zero or at the end of the value, whichever comes first.
    const auto* text = static_cast<const char*> (value);
    const auto length = static_cast<size_t> (std::find (text, text + size, '\0') - text);

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (length))))
        return LV2_STATE_ERR_UNKNOWN;

    instance.getProcessor().setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    instance.takePortValuesAsSeen();
    return LV2_STATE_SUCCESS;
}
} // namespace

const LV2_State_Interface& lv2StateInterface()
{
    static const LV2_State_Interface interface { save, restore };
    return interface;
}
