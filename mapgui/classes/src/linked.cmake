# Windows that move between parents, and the linked window that lives in a
# pane of a main window (the base of the view area and the control desk).
mapgui_library(mapgui_classes_linked HEADERS classes/Reparent.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/Reparent.cpp ${CMAKE_CURRENT_LIST_DIR}/LinkedWindow.cpp)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_linked)
