# Opening a dialog by its kind for the built-in functions of the menus and
# for the symbol popup: the dispatch over every dialog group and the object
# dialogs' openers.
set(dlgopen_src ${CMAKE_CURRENT_LIST_DIR}/open)
mapgui_library(mapgui_dialogs_open UNLANDED
               HEADERS dialogs/OpenDialog.h
               SOURCES ${dlgopen_src}/OpenDialog.cpp
               LINKS libqzw libcontainers)
# Lands with the other dialog groups (the next issue's pending list).
set_property(GLOBAL APPEND PROPERTY MAPGUI_PENDING_DIALOG_LIBS mapgui_dialogs_open)
