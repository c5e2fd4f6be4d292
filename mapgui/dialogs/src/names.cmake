# The checks of proposed map and snapshot names.
set(dlgnames_src ${CMAKE_CURRENT_LIST_DIR}/names)
mapgui_library(mapgui_dialogs_names
               HEADERS dialogs/MapNames.h
               SOURCES ${dlgnames_src}/MapName.cpp
               LINKS libqzw libhostutil libcontainers)
target_include_directories(mapgui_dialogs_names PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_names)
