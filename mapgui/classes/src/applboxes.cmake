# The control desk's application strips: the icon strip of applications, the
# column of embedded applications and the park of those in shells of their own.
mapgui_library(mapgui_classes_applboxes HEADERS classes/ApplBoxes.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApplScrolledBox.cpp ${CMAKE_CURRENT_LIST_DIR}/ApplCache.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/ApplPark.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_applboxes)
