# The tool palette manager: the registered applications' tool items as the
# buttons of the display shell's palette, their greying and their use.
set(tools_src ${CMAKE_CURRENT_LIST_DIR}/tools)
mapgui_library(mapgui_registration_tools HEADERS registration/ToolPalManager.h
               SOURCES ${tools_src}/ToolPalManager.cpp ${tools_src}/ToolGreying.cpp
                       ${tools_src}/PaletteCursor.cpp
               LINKS libqz libqzw libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_tools)
