# The tool palette manager on a private X server, inside the display shell
# as the program builds it, with the palette filled from registration text
# through the real parser, records and loaders over a real object database;
# the tools' actions start their commands through the real application
# manager. The menu bar manager's rules are its recording fake until that
# group's library exists; every other unlanded header stays a fake.
set(tools_reg_tests ${CMAKE_CURRENT_LIST_DIR}/tools)
set(tools_classes_tests ${CMAKE_CURRENT_LIST_DIR}/../../classes/tests)
get_property(tools_reg_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_FIRST_LIBS)
if(TARGET mapgui_registration_tools AND TARGET mapgui_classes_tools AND tools_reg_framework
   AND TARGET mapgui_registration_parse AND TARGET mapgui_registration_records AND TARGET mapgui_appmgr_core)
  get_property(tools_reg_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
  set(tools_reg_real mapgui_registration_tools mapgui_classes_tools ${tools_reg_framework} mapgui_classes
      mapgui_fwbase mapgui_model mapgui_model_xbase mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures
      mapgui_widgets mapgui_submapwin mapgui_graphlayout ${tools_reg_appreg} mapgui_appmgr mapgui_registration
      mapgui_model_symbols mapgui_model_active mapgui_model_atlas mapgui_mapdb mapgui_objdialogs)
  set(tools_reg_defs)
  if(TARGET mapgui_registration_menus)
    list(APPEND tools_reg_real mapgui_registration_menus)
    list(APPEND tools_reg_defs TOOLS_REAL_MENUS=1)
  endif()
  list(REMOVE_DUPLICATES tools_reg_real)
  mapgui_fakes_except(tools_reg_fakes REAL ${tools_reg_real} DIRS ${MAPGUI_DIRS})
  foreach(t palette greying running updates)
    mapgui_gtest(mapgui_registration_test_tools_${t}
                 SOURCES ${tools_classes_tests}/display/DisplayFixture.cpp ${tools_classes_tests}/tools/ToolStage.cpp
                         ${tools_reg_tests}/PaletteStage.cpp ${tools_reg_tests}/Unauthorized.cpp
                         ${tools_reg_tests}/test_${t}.cpp
                 REAL ${tools_reg_real} FAKES ${tools_reg_fakes}
                 LINKS qzguitest qztest libqzw libqz libhostutil libzrsec libzrot libzrotwire libcontainers Xtst)
    target_include_directories(mapgui_registration_test_tools_${t} PRIVATE ${tools_classes_tests}/display
                               ${tools_classes_tests}/tools ${tools_reg_tests})
    target_compile_definitions(mapgui_registration_test_tools_${t} PRIVATE ${tools_reg_defs}
                               DISPLAY_TEST_DIR="${tools_reg_tests}"
                               TOOLS_REG_TEST_DIR="${tools_reg_tests}"
                               REGISTRATION_FILES_DIR="${CMAKE_CURRENT_LIST_DIR}/../files")
  endforeach()
endif()
