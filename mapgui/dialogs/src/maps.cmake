# The map dialogs: available maps, save map as, and the two snapshot dialogs.
set(dlgmaps_src ${CMAKE_CURRENT_LIST_DIR}/maps)
mapgui_library(mapgui_dialogs_maps
               HEADERS dialogs/AvailMaps.h dialogs/SaveMapAs.h dialogs/Snapshots.h
               SOURCES ${dlgmaps_src}/AvailMaps.cpp ${dlgmaps_src}/AvailMapsText.cpp
                       ${dlgmaps_src}/AvailMapsCommands.cpp ${dlgmaps_src}/SaveMapAs.cpp
                       ${dlgmaps_src}/AvailSnapshots.cpp ${dlgmaps_src}/CreateSnapshot.cpp
                       ${dlgmaps_src}/MapsDialogText.cpp
               LINKS libqzw libhostutil libcontainers)
target_include_directories(mapgui_dialogs_maps PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_maps)
