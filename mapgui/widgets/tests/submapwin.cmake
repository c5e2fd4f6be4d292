# The submap window on the recording fakes of the model, the framework, the
# menus, the dialogs and the other widget groups.
set(submapwin_tests ${CMAKE_CURRENT_LIST_DIR}/submapwin)
set(submapwin_fakes)
foreach(dir model layout classes appmgr registration dialogs objdialogs)
  file(GLOB hs RELATIVE ${MAPGUI_ROOT} ${MAPGUI_ROOT}/${dir}/*.h)
  list(APPEND submapwin_fakes ${hs})
endforeach()
# Real: the window base, the framework's catalogue and the string helpers they use.
foreach(lib mapgui_classes mapgui_fwbase mapgui_model)
  get_target_property(real ${lib} MAPGUI_HEADERS)
  if(real)
    list(REMOVE_ITEM submapwin_fakes ${real})
  endif()
endforeach()
list(APPEND submapwin_fakes widgets/Qzmap.h widgets/Pictures.h widgets/Create.h widgets/WidgetShield.h
     widgets/XzrUtil.h)
mapgui_gtest(mapgui_submapwin_test
  SOURCES ${submapwin_tests}/StandInMap.cpp ${submapwin_tests}/SubmapFixture.cpp
          ${submapwin_tests}/test_submap_window.cpp ${submapwin_tests}/test_callbacks.cpp
          ${submapwin_tests}/test_background.cpp ${submapwin_tests}/test_root_buttons.cpp
  REAL mapgui_submapwin mapgui_classes mapgui_fwbase mapgui_model
  FAKES ${submapwin_fakes}
  LINKS qzguitest libqzw libqz libcontainers)
target_include_directories(mapgui_submapwin_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_definitions(mapgui_submapwin_test PRIVATE SUBMAPWIN_GOLDEN_DIR="${submapwin_tests}/golden")
# The same window over the real map drawing widget, driven by XTest.
set(submapwin_realmap_fakes ${submapwin_fakes})
list(REMOVE_ITEM submapwin_realmap_fakes widgets/Qzmap.h widgets/Pictures.h)
mapgui_gtest(mapgui_submapwin_realmap_test
  SOURCES ${submapwin_tests}/StandInMap.cpp ${submapwin_tests}/SubmapFixture.cpp ${submapwin_tests}/test_real_map.cpp
  REAL mapgui_submapwin mapgui_widgets mapgui_pictures mapgui_classes mapgui_fwbase mapgui_model
  FAKES ${submapwin_realmap_fakes}
  LINKS qzguitest libqzw libqz libcontainers Xtst)
target_include_directories(mapgui_submapwin_realmap_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
