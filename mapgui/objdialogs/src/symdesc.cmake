# The symbol description dialog, the symbol type change and the target
# objects dialog.
set(symdesc_src ${CMAKE_CURRENT_LIST_DIR}/symdesc)
mapgui_library(mapgui_objdialogs_symdesc
               HEADERS objdialogs/SymbolDescribe.h objdialogs/ChangeType.h objdialogs/TargetObjects.h
               SOURCES ${symdesc_src}/SymbolDescribe.cpp ${symdesc_src}/SymbolDescribeActions.cpp
                       ${symdesc_src}/ChangeType.cpp ${symdesc_src}/TargetObjects.cpp ${symdesc_src}/SymdescUi.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_symdesc PRIVATE ${symdesc_src}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_symdesc)
