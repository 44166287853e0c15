// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The Turtle files of the LV2 bundle, by their names relative to the bundle: manifest.ttl, the
    plug-in's and UI's description, and one file per factory preset. */
juce::StringPairArray lv2BundleTurtle();
