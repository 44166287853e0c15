set(NUVEL37_GUI_SOURCES
    src/gui/Theme.cpp
    src/gui/GlowLookAndFeel.cpp
    src/gui/ZoomCanvas.cpp
    src/gui/BypassVeil.cpp
    src/gui/SpectrumDisplay.cpp
    src/gui/PluginEditor.cpp)
