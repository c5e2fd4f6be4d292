# Tests of the program entry, the staged start-up and the pause handling: the
# start-up's own code with the fakes of every other header it calls, the real
# object database where a step opens it.
set(start_tests ${CMAKE_CURRENT_LIST_DIR}/start)
file(GLOB start_model_headers RELATIVE ${CMAKE_CURRENT_LIST_DIR}/.. CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../*.h)
set(start_fakes)
foreach(h ${start_model_headers})
  if(NOT h MATCHES "^(Startup|Pause|Globals)\\.h$")
    list(APPEND start_fakes model/${h})
  endif()
endforeach()
list(APPEND start_fakes appmgr classes registration dialogs widgets)
foreach(t options pause startup)
  mapgui_gtest(mapgui_model_test_start_${t} SOURCES ${start_tests}/test_${t}.cpp
               REAL mapgui_model_start FAKES ${start_fakes}
               LINKS libqzw libqz libhostutil libzrsec libcontainers)
endforeach()

# The dialog shell of step 1, made for real on a private X server: the real
# base object, shell and toolkit, the fakes of every other header.
set(start_gui_real mapgui_model_start mapgui_model_xbase mapgui_model mapgui_toolkit mapgui_signals mapgui_fwbase)
mapgui_fakes_except(start_gui_fakes REAL ${start_gui_real} DIRS model appmgr classes registration dialogs widgets)
mapgui_gtest(mapgui_model_test_start_dialog_shell SOURCES ${start_tests}/test_dialog_shell.cpp
             REAL ${start_gui_real} FAKES ${start_gui_fakes}
             LINKS libqzw libqz libhostutil libzrsec libcontainers qzguitest)
target_compile_definitions(mapgui_model_test_start_dialog_shell PRIVATE START_TEST_DIR="${start_tests}")
