# The object search of the locate dialogs: the six searches and their calls
# into the object database. No X: it is tested headless.
set(dlgsearch_src ${CMAKE_CURRENT_LIST_DIR}/search)
mapgui_library(mapgui_dialogs_search
               HEADERS dialogs/ObjectSearch.h
               SOURCES ${dlgsearch_src}/ObjectSearch.cpp ${dlgsearch_src}/ObjectIdSearch.cpp
               LINKS libqzw libqzregexp libcontainers)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_search)
