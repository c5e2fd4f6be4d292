# The view area: one view node's drawing at a time with the ancestors and
# children strips, the control pane and the menu bar hand-over.
mapgui_library(mapgui_classes_viewarea HEADERS classes/ViewArea.h SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewArea.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_viewarea)
