# The add-object palette: its classes and types, the drag onto a submap
# window, the creation of the object and symbol, and the application query
# of an add.
set(addicon_src ${CMAKE_CURRENT_LIST_DIR}/addicon)
mapgui_library(mapgui_objdialogs_addicon
               HEADERS objdialogs/AddIcon.h
               SOURCES ${addicon_src}/AddIcon.cpp ${addicon_src}/AddIconDrag.cpp ${addicon_src}/AddIconCreate.cpp
                       ${addicon_src}/AddIconQuery.cpp ${addicon_src}/AddIconSupport.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_addicon PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_addicon)
