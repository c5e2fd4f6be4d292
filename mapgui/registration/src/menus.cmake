# The menu bar and object menu managers: one merge core and one widget core
# (MenuMerge.h, MenuWidgets.h) over the traits of each menu.
set(menus_src ${CMAKE_CURRENT_LIST_DIR}/menus)
mapgui_library(mapgui_registration_menus
               HEADERS registration/MenuBarManager.h registration/ObjMenuManager.h
               SOURCES ${menus_src}/MenuBarManager.cpp ${menus_src}/ObjMenuManager.cpp
                       ${menus_src}/MenuRules.cpp ${menus_src}/MenuSupport.cpp
                       ${menus_src}/MenuMergeSupport.cpp ${menus_src}/ItemCommands.cpp
                       ${menus_src}/UnauthElements.cpp
               LINKS libqzw libqz libzrsec libcontainers)
target_include_directories(mapgui_registration_menus PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
                           $<TARGET_PROPERTY:libzrsec,INTERFACE_INCLUDE_DIRECTORIES>)
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_menus)
