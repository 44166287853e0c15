# SPDX-License-Identifier: GPL-3.0-or-later

set(NUVEL37_GUI_SOURCES
    src/gui/theme/Theme.cpp
    src/gui/theme/GlowLookAndFeel.cpp
    src/gui/editor/ZoomCanvas.cpp
    src/gui/editor/BypassVeil.cpp
    src/gui/raster/CoverageTable.cpp
    src/gui/raster/PixelSpans.cpp
    src/gui/raster/DeviceSurface.cpp
    src/gui/raster/GraphicsSteps.cpp
    src/gui/analyser/SpectrumScale.cpp
    src/gui/analyser/AnalyserScene.cpp
    src/gui/analyser/PanelBackground.cpp
    src/gui/analyser/AnalyserPainting.cpp
    src/gui/analyser/MovingParts.cpp
    src/gui/analyser/RowCompositing.cpp
    src/gui/analyser/AnalyserCompositor.cpp
    src/gui/controls/ParameterValue.cpp
    src/gui/controls/BandControls.cpp
    src/gui/controls/BandEditor.cpp
    src/gui/analyser/FeedSmoother.cpp
    src/gui/analyser/SpectrumDisplay.cpp
    src/gui/editor/EditorGrain.cpp
    src/gui/editor/PluginEditor.cpp)
