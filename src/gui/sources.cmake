set(NUVEL37_GUI_SOURCES
    src/gui/Theme.cpp
    src/gui/PluginEditor.cpp)
