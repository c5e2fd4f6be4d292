# The control desk on a private X server, inside the real display shell and
# main windows of the framework's first half. The application strips are a
# recording stand-in (desk/ApplBoxesStandIn.cpp) instead of their generated
# fake, whose strip base cannot be built without a parent; the application
# shells, the embedding channel, the tools, the menus and the dialogs are
# their recording fakes; the application server and the registry are the
# program's own.
if(TARGET mapgui_classes_desk)
  set(desk_tests ${CMAKE_CURRENT_LIST_DIR}/desk)
  get_property(desk_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_FIRST_LIBS)
  set(desk_real mapgui_classes_desk ${desk_framework} mapgui_classes mapgui_fwbase mapgui_model mapgui_model_xbase
      mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures mapgui_widgets mapgui_submapwin mapgui_graphlayout)
  list(REMOVE_DUPLICATES desk_real)
  # The application server and the registry are the program's own.
  get_property(desk_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
  list(APPEND desk_real ${desk_real_appreg})
  mapgui_fakes_except(desk_fakes REAL ${desk_real} DIRS ${MAPGUI_DIRS})
  list(REMOVE_ITEM desk_fakes classes/ApplBoxes.h)
  mapgui_gtest(mapgui_classes_test_desk_window
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/DisplayFixture.cpp ${desk_tests}/ApplBoxesStandIn.cpp
                       ${desk_tests}/DeskFixture.cpp ${desk_tests}/test_desk_window.cpp
                       ${desk_tests}/test_desk_menu.cpp
               REAL ${desk_real} FAKES ${desk_fakes}
               LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
  target_include_directories(mapgui_classes_test_desk_window PRIVATE ${desk_tests} ${CMAKE_CURRENT_LIST_DIR}/display)
  target_compile_definitions(mapgui_classes_test_desk_window PRIVATE
                             DISPLAY_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}/display" DESK_TEST_DIR="${desk_tests}")
endif()
