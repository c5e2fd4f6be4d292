set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_registration_test_callback_args SOURCES ${dir}/test_callback_args.cpp REAL mapgui_registration)
mapgui_gtest(mapgui_registration_test_xtimer SOURCES ${dir}/test_xtimer.cpp REAL mapgui_registration)
mapgui_gtest(mapgui_registration_test_containers SOURCES ${dir}/test_containers.cpp REAL mapgui_model
             FAKES registration/App.h registration/Action.h registration/Menu.h registration/MenuItem.h
                   registration/ToolItem.h registration/MenuBarManager.h model/Exit.h
             LINKS libcontainers libqz libqzw)
foreach(group parse records loading work menus tools submenus symcmds mapcmds)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
