# The map description dialog with its applications section, and the legend.
set(dlgdesc_src ${CMAKE_CURRENT_LIST_DIR}/desc)
mapgui_library(mapgui_dialogs_desc
               HEADERS dialogs/MapDesc.h dialogs/Legend.h
               SOURCES ${dlgdesc_src}/MapDesc.cpp ${dlgdesc_src}/MapDescActions.cpp ${dlgdesc_src}/MapDescApps.cpp
                       ${dlgdesc_src}/MapDescCallbacks.cpp ${dlgdesc_src}/MapDescTexts.cpp ${dlgdesc_src}/Legend.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_dialogs_desc PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_desc)
