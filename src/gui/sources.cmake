set(NUVEL37_GUI_SOURCES
    src/gui/PluginEditor.cpp)
