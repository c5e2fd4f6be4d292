# The tool palette with its column of tool icons: the control-desk tool and
# the tools of registered applications.
mapgui_library(mapgui_classes_tools HEADERS classes/Tool.h classes/ToolPalette.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/Tool.cpp ${CMAKE_CURRENT_LIST_DIR}/CDTool.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/ApplTool.cpp ${CMAKE_CURRENT_LIST_DIR}/ToolPalette.cpp
               LINKS libqz libcontainers)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_tools)
