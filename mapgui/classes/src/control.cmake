# The control pane with the "Tree" and "Tools" buttons.
mapgui_library(mapgui_classes_control HEADERS classes/Control.h SOURCES ${CMAKE_CURRENT_LIST_DIR}/Control.cpp
               LINKS libqz)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_control)
