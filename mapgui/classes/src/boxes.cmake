# The icon strips: the scrolled icon box and the view strips (children,
# ancestors, roots) built on it.
mapgui_library(mapgui_classes_scrolledbox HEADERS classes/ScrolledBox.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrolledBox.cpp LINKS libqz libcontainers)
mapgui_library(mapgui_classes_boxes HEADERS classes/ViewBoxes.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewScrolledBox.cpp ${CMAKE_CURRENT_LIST_DIR}/ViewBoxes.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_scrolledbox mapgui_classes_boxes)
