# The six locate dialogs over the dialog base and the object search: the
# results list and buttons they share, and each one's criterion area.
set(dlglocate_src ${CMAKE_CURRENT_LIST_DIR}/locate)
mapgui_library(mapgui_dialogs_locate
               HEADERS dialogs/Locate.h
               SOURCES ${dlglocate_src}/Locate.cpp ${dlglocate_src}/LocateSupport.cpp ${dlglocate_src}/LocateText.cpp
                       ${dlglocate_src}/LocateAttribute.cpp ${dlglocate_src}/LocateStatus.cpp
                       ${dlglocate_src}/LocateType.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_dialogs_locate PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_locate)
