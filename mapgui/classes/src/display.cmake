# The display shell: construction and resources, the top-level windows, the
# window commands and closing, the application-window registries with the
# exit timer, and the drops and outline drags of windows between shells.
mapgui_library(mapgui_classes_display
               HEADERS classes/DisplayShell.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisplayShell.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplayShellResources.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/DisplayShellWindows.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplayShellCommands.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/DisplayShellAppl.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplayShellDrag.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/StartUpPlaces.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_display)
