# Opening a dialog by its kind for the built-in functions of the menus and
# for the symbol popup: the dispatch over every dialog group and the object
# dialogs' openers.
set(dlgopen_src ${CMAKE_CURRENT_LIST_DIR}/open)
mapgui_library(mapgui_dialogs_open
               HEADERS dialogs/OpenDialog.h
               SOURCES ${dlgopen_src}/OpenDialog.cpp
               LINKS libqzw libcontainers)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_open)
