# The tool palette and its tools on a private X server, inside the display
# shell as the program builds it: the palette's and the tools' own code over
# the real window framework, model, widgets and toolkit, the program's own
# application server and registry (tool items among its records) and the
# program's tool palette manager, which runs an application tool's actions;
# the control desks, application shells and boxes, the embedding channel and
# everything else are recording fakes.
set(tools_tests ${CMAKE_CURRENT_LIST_DIR}/tools)
get_property(tools_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_FIRST_LIBS)
if(TARGET mapgui_classes_tools AND tools_framework AND TARGET mapgui_registration_tools)
  get_property(tools_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
  set(tools_real mapgui_classes_tools ${tools_framework} mapgui_classes mapgui_fwbase mapgui_model mapgui_model_xbase
      mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures mapgui_widgets mapgui_submapwin mapgui_graphlayout
      ${tools_appreg} mapgui_registration_tools)
  list(REMOVE_DUPLICATES tools_real)
  mapgui_fakes_except(tools_fakes REAL ${tools_real} DIRS model layout widgets classes appmgr registration dialogs objdialogs)
  foreach(t palette tools startup)
    mapgui_gtest(mapgui_classes_test_tools_${t}
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/DisplayFixture.cpp ${tools_tests}/ToolStage.cpp
                         ${tools_tests}/test_${t}.cpp
                 REAL ${tools_real} FAKES ${tools_fakes}
                 LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
    # The display shell's fixture reads this group's app-defaults.
    target_include_directories(mapgui_classes_test_tools_${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/display)
    target_compile_definitions(mapgui_classes_test_tools_${t} PRIVATE TOOLS_TEST_DIR="${tools_tests}"
                               DISPLAY_TEST_DIR="${tools_tests}")
  endforeach()
endif()
