# The submap dialog: creating a submap, with or without a parent object, and
# describing an existing one.
set(objsubmapdesc_src ${CMAKE_CURRENT_LIST_DIR}/submapdesc)
mapgui_library(mapgui_objdialogs_submapdesc
               HEADERS objdialogs/SubmapDesc.h
               SOURCES ${objsubmapdesc_src}/SubmapDesc.cpp ${objsubmapdesc_src}/SubmapDescForm.cpp
                       ${objsubmapdesc_src}/SubmapDescApply.cpp ${objsubmapdesc_src}/SubmapDescParts.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_submapdesc PRIVATE ${objsubmapdesc_src}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_submapdesc)
