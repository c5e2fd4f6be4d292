# The navigation tree: the manager with its trees and roots strip, the tree
# windows, and the drawing that lays a tree out and draws its links.
mapgui_library(mapgui_classes_tree
               HEADERS classes/NavTreeMgr.h classes/NavTree.h classes/TreeDrawing.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/NavTreeMgr.cpp ${CMAKE_CURRENT_LIST_DIR}/NavTree.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/TreeDrawing.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_tree)
