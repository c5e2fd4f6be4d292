# The framework's top-level window: an application shell with a form, an
# optional caption box, and the partners sharing its work area.
mapgui_library(mapgui_classes_shell HEADERS classes/Shell.h SOURCES ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_shell)
