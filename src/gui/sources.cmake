# SPDX-License-Identifier: GPL-3.0-or-later

set(NUVEL37_GUI_SOURCES
    src/gui/Theme.cpp
    src/gui/GlowLookAndFeel.cpp
    src/gui/ZoomCanvas.cpp
    src/gui/BypassVeil.cpp
    src/gui/raster/CoverageTable.cpp
    src/gui/raster/PixelSpans.cpp
    src/gui/raster/DeviceSurface.cpp
    src/gui/raster/GraphicsSteps.cpp
    src/gui/SpectrumScale.cpp
    src/gui/AnalyserScene.cpp
    src/gui/PanelBackground.cpp
    src/gui/AnalyserPainting.cpp
    src/gui/AnalyserCompositor.cpp
    src/gui/ParameterValue.cpp
    src/gui/BandControls.cpp
    src/gui/BandEditor.cpp
    src/gui/FeedSmoother.cpp
    src/gui/SpectrumDisplay.cpp
    src/gui/PluginEditor.cpp)
