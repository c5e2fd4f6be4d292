# Dragging framework windows by their boxes and symbols out of submap windows.
mapgui_library(mapgui_classes_drag HEADERS classes/WindowDrag.h SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowDrag.cpp
               LINKS libqz)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_drag)
