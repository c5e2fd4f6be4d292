# The application shell: construction from the window's properties and the
# first queued message, changes, closing and ending; placement between the
# desks and its own shell; the events of the application window. The readers
# of what applications hand over sit apart (the fuzz target compiles them).
mapgui_library(mapgui_classes_applshell
               HEADERS classes/ApplShell.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApplShell.cpp ${CMAKE_CURRENT_LIST_DIR}/ApplShellPlacement.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/ApplShellEvents.cpp ${CMAKE_CURRENT_LIST_DIR}/ApplResources.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_applshell)
