# The symbol commands of the menus and the symbol popup: delete and cut with
# the applications' consent, copy and paste, hide and unhide.
set(symcmds_src ${CMAKE_CURRENT_LIST_DIR}/symcmds)
mapgui_library(mapgui_registration_symcmds
               HEADERS registration/SymbolCommands.h
               SOURCES ${symcmds_src}/SymbolsActedOn.cpp ${symcmds_src}/DeleteProtocol.cpp
                       ${symcmds_src}/ClipboardCommands.cpp ${symcmds_src}/HideCommands.cpp
               LINKS libqzw libcontainers libhostutil)
target_include_directories(mapgui_registration_symcmds PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_symcmds)
