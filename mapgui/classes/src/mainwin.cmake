# The main window: the menu bar, the view-area and control-desk panes and the
# message lines with the logo.
mapgui_library(mapgui_classes_mainwin HEADERS classes/MainWindow.h SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
               LINKS libqz)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_mainwin)
