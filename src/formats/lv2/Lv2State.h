// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The LV2 state interface: the plug-in's whole stored state block (parameters and editor scale,
// the same bytes a VST3 host stores) kept under one key, in the form earlier versions stored it.

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

class Lv2PluginInstance;

/** The state interface's two functions, for an instance whose handle is a Lv2PluginInstance
    carrying the host's URID map. */
const LV2_State_Interface& lv2StateInterface();
