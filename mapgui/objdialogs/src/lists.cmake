# The selected-objects box and the hidden-objects dialog with its controller.
set(objlists_src ${CMAKE_CURRENT_LIST_DIR}/lists)
mapgui_library(mapgui_objdialogs_lists
               HEADERS objdialogs/SelectedObjectsBox.h objdialogs/Hidden.h
               SOURCES ${objlists_src}/SelectedObjectsBox.cpp ${objlists_src}/Hidden.cpp
                       ${objlists_src}/HidSymDialog.cpp ${objlists_src}/HidSymUnhide.cpp
                       ${objlists_src}/ListArgs.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_lists PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_lists)
