# The dialog base with its help and kinds, the message boxes with the HOT
# BACKUP box, and the two help dialogs over the registered applications.
set(dlgbase_src ${CMAKE_CURRENT_LIST_DIR})
mapgui_library(mapgui_dialogs_base
               HEADERS dialogs/Dialog.h dialogs/MessageBoxes.h dialogs/HelpDialogs.h
               SOURCES ${dlgbase_src}/Dialog.cpp ${dlgbase_src}/DialogHelp.cpp ${dlgbase_src}/MessageBoxes.cpp
                       ${dlgbase_src}/MessageBoxesHotBackup.cpp ${dlgbase_src}/HelpDialogs.cpp
                       ${dlgbase_src}/HelpDialogsIndex.cpp
               LINKS libqzw libhostutil libcontainers)
target_include_directories(mapgui_dialogs_base PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_base)
