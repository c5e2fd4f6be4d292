# The control desk: its window with the column, the park and the scrolled
# work area, its menu and dialogs, and its part in drag and drop.
mapgui_library(mapgui_classes_desk HEADERS classes/ControlDesk.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlDesk.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlDeskMenu.cpp)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_desk)
