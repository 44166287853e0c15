// SPDX-License-Identifier: GPL-3.0-or-later

// The LV2 library's two entry points: the plug-in and its UI.

#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2State.h"
#include "formats/lv2/Lv2Ui.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>

namespace
{
/** The blocks are processed sample by sample, so any length works; this only sizes what the
    processor prepares when the host names no maximum. */
constexpr int kDefaultMaximumBlock = 4096;

// Looks up a host feature by URI: it walks the null-terminated feature array and returns the data
// of the first entry whose URI matches, or null when the array is null or holds no such entry.
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// Reads the host's maximum block length from the options feature. An option counts only when its
// key maps to maxBlockLength, its type maps to the atom Int, its size is that of int32_t, and its
// value is positive. For example, a value of 0 or an 8-byte option falls through to 4096.
int maximumBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* urids)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    // Without the URID map the option keys cannot be compared, so the default stands.
    if (options == nullptr || urids == nullptr)
        return kDefaultMaximumBlock;

    const auto key = urids->map (urids->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = urids->map (urids->handle, LV2_ATOM__Int);
    // The options array ends at an entry whose key is zero.
    for (auto* option = options; option->key != 0; ++option)
        if (option->key == key && option->type == intType && option->size == sizeof (int32_t))
            if (const auto value = *static_cast<const int32_t*> (option->value); value > 0)
                return value;
    return kDefaultMaximumBlock;
}

Lv2PluginInstance& instanceOf (LV2_Handle handle) { return *static_cast<Lv2PluginInstance*> (handle); }

// The URID map may be null; the instance accepts that, and the state functions then answer with
// LV2_STATE_ERR_NO_FEATURE.
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* urids = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    // An exception thrown while building the processor becomes a null handle, which an LV2 host
    // takes as a failed instantiation.
    try
    {
        return new Lv2PluginInstance (sampleRate, maximumBlockLength (features, urids), urids);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Only the state interface is offered; any other extension URI gets null.
const void* pluginExtensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &lv2StateInterface();
    return nullptr;
}

//==============================================================================
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The instance-access feature carries the plug-in's handle. Without it the UI has no processor
    // to show, so UI instantiation fails.
    auto* handle = const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI));
    if (handle == nullptr)
        return nullptr;

    Lv2UiWindow::HostFeatures host;
    host.write = write;
    host.controller = controller;
    host.parentWindow = const_cast<void*> (featureData (features, LV2_UI__parent));
    host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    // Writing port values and embedding in the parent window are both required. Resize and touch
    // may stay null; their users check them before calling.
    if (host.write == nullptr || host.parentWindow == nullptr)
        return nullptr;

    try
    {
        // Only an instance of this very library will do: with two copies of the bundle installed,
        // a host may pair this UI with the other copy's plug-in.
        Lv2UiWindow* ui = nullptr;
        // A handle not found among this library's live instances gets the notice window instead of
        // the editor.
        if (Lv2PluginInstance::isLiveInstance (handle))
            ui = new Lv2Ui (instanceOf (handle), host);
        else
            ui = new Lv2DuplicateInstallNotice (host);
        *widget = ui->widget();
        return ui;
    }
    catch (...)
    {
        return nullptr;
    }
}

Lv2UiWindow* uiOf (LV2UI_Handle handle) { return static_cast<Lv2UiWindow*> (handle); }

const void* uiExtensionData (const char* uri)
{
    // JUCE's LV2 host keeps calling idle for a UI that failed to instantiate, with a null handle:
    // a non-zero answer tells a host that the UI is gone.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui) { return ui != nullptr ? uiOf (ui)->idle() : 1; } };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    return nullptr;
}
} // namespace

// Exports the one plug-in descriptor. Deactivate does nothing, and cleanup deletes the instance
// that instantiate created.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor {
        Lv2::kPluginUri,
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connectPort (port, data); },
        [] (LV2_Handle handle) { instanceOf (handle).activate(); },
        [] (LV2_Handle handle, uint32_t numSamples) { instanceOf (handle).run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete &instanceOf (handle); },
        pluginExtensionData,
    };
    // Only index 0 names a descriptor; the null for any other index ends the host's enumeration.
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Cleanup deletes through the Lv2UiWindow base, so either the editor window or the
    // duplicate-install notice is destroyed.
    static const LV2UI_Descriptor descriptor {
        Lv2::kUiUri,
        instantiateUi,
        [] (LV2UI_Handle ui) { delete uiOf (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            // Port events can reach a null UI handle just as idle calls can, so they are dropped
            // here.
            if (ui != nullptr)
                uiOf (ui)->portEvent (port, size, format, buffer);
        },
        uiExtensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
