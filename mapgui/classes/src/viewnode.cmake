# The nodes of the navigation tree: tree links, view nodes with their status,
# label and shape, and their presentation (container, tree box, node menu).
mapgui_library(mapgui_classes_viewnode
               HEADERS classes/ViewNode.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/Node.cpp ${CMAKE_CURRENT_LIST_DIR}/ViewNode.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/ViewNodePresentation.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/WindowHold.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_viewnode)
