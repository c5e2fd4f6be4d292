# The add-connection dialog: its palette, the choice of the ends, the
# verification and the creation of the connection.
set(addconn_src ${CMAKE_CURRENT_LIST_DIR}/addconn)
mapgui_library(mapgui_objdialogs_addconn
               HEADERS objdialogs/AddConn.h
               SOURCES ${addconn_src}/AddConn.cpp ${addconn_src}/AddConnEnds.cpp ${addconn_src}/AddConnCreate.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_addconn PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_addconn)
