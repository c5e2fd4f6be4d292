# The view sub-menus of the map windows' menus: the pull-downs of toggles for
# automatic layout, labels, shadows, sort order and hidden status classes,
# brought up to date at every opening, and the single-entry view commands.
set(submenus_src ${CMAKE_CURRENT_LIST_DIR}/submenus)
mapgui_library(mapgui_registration_submenus
               HEADERS registration/SubMenus.h
               SOURCES ${submenus_src}/SubMenuView.cpp ${submenus_src}/SubMenuCreate.cpp
                       ${submenus_src}/SubMenuInit.cpp ${submenus_src}/SubMenuToggles.cpp
                       ${submenus_src}/ViewCommands.cpp
               LINKS libqzw libqz libhostutil)
target_include_directories(mapgui_registration_submenus PRIVATE ${submenus_src})
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_submenus)
