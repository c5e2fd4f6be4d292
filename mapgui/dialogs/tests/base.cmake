# The dialog base, its boxes and the help dialogs on a private X server: their
# own code with the real toolkit, widget shield and model helpers; the
# application server and records, the framework and the rest of the program
# are their recording fakes (the records' fields are public: tests fill them).
set(dlgbase_tests ${CMAKE_CURRENT_LIST_DIR}/base)
set(dlgbase_real mapgui_dialogs_base mapgui_model mapgui_toolkit mapgui_signals mapgui_fwbase mapgui_xzr)
mapgui_fakes_except(dlgbase_fakes REAL ${dlgbase_real} DIRS ${MAPGUI_DIRS})
foreach(t dialog_base message_boxes help_dialogs)
  if(EXISTS ${dlgbase_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_dialogs_test_${t} SOURCES ${dlgbase_tests}/test_${t}.cpp REAL ${dlgbase_real}
                 FAKES ${dlgbase_fakes} LINKS qzguitest libqzw libqz libhostutil libcontainers Xtst)
    target_compile_definitions(mapgui_dialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${dlgbase_tests}")
    target_include_directories(mapgui_dialogs_test_${t} PRIVATE ${dlgbase_tests})
  endif()
endforeach()

# The pause box through the program's own pause check: the start-up's code
# real as well.
set(dlgpause_real ${dlgbase_real} mapgui_model_start)
mapgui_fakes_except(dlgpause_fakes REAL ${dlgpause_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_dialogs_test_pause_box SOURCES ${dlgbase_tests}/test_pause_box.cpp REAL ${dlgpause_real}
             FAKES ${dlgpause_fakes} LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
target_compile_definitions(mapgui_dialogs_test_pause_box PRIVATE DIALOGS_TEST_DIR="${dlgbase_tests}")
target_include_directories(mapgui_dialogs_test_pause_box PRIVATE ${dlgbase_tests})
