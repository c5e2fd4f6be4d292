# The add and describe dialog with its application pages and the
# attributes-only form.
set(adddesc_src ${CMAKE_CURRENT_LIST_DIR}/adddesc)
mapgui_library(mapgui_objdialogs_adddesc
               HEADERS objdialogs/AddDescribe.h
               SOURCES ${adddesc_src}/AddDescribe.cpp ${adddesc_src}/AddDescribeBehavior.cpp
                       ${adddesc_src}/AddDescribeApps.cpp ${adddesc_src}/AddDescribeText.cpp
               LINKS libqzw libcontainers qzxwheel)
target_include_directories(mapgui_objdialogs_adddesc PRIVATE ${adddesc_src}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_adddesc)
