# The description of existing objects: the owner behind the description box
# and the attribute box of "RE Rar", and their verification by applications.
set(describe_src ${CMAKE_CURRENT_LIST_DIR}/describe)
mapgui_library(mapgui_objdialogs_describe
               HEADERS objdialogs/Describe.h
               SOURCES ${describe_src}/Describe.cpp ${describe_src}/DescribeLife.cpp ${describe_src}/DescribeVerify.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_describe PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_describe)
