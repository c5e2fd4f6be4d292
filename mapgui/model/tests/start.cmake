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
# The staged start-up's own test reads the calls it makes to the application
# manager; the options and the pause handling run on the program's own
# application server and registry.
set(startup_fakes ${start_fakes} appmgr classes registration dialogs widgets)
mapgui_gtest(mapgui_model_test_start_startup SOURCES ${start_tests}/test_startup.cpp
             REAL mapgui_model_start FAKES ${startup_fakes}
             LINKS libqzw libqz libhostutil libzrsec libcontainers)
get_property(start_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(start_server_real mapgui_model_start ${start_appreg})
mapgui_fakes_except(start_server_fakes REAL ${start_server_real} DIRS ${MAPGUI_DIRS})
foreach(t options pause)
  mapgui_gtest(mapgui_model_test_start_${t} SOURCES ${start_tests}/test_${t}.cpp
               REAL ${start_server_real} FAKES ${start_server_fakes}
               LINKS libqzw libqz libhostutil libzrsec libcontainers)
endforeach()

# The dialog shell of step 1, made for real on a private X server: the real
# base object, shell and toolkit, the fakes of every other header.
set(start_gui_real mapgui_model_start mapgui_model_xbase mapgui_model mapgui_toolkit mapgui_signals mapgui_fwbase
    ${start_appreg})
mapgui_fakes_except(start_gui_fakes REAL ${start_gui_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_start_dialog_shell SOURCES ${start_tests}/test_dialog_shell.cpp
             REAL ${start_gui_real} FAKES ${start_gui_fakes}
             LINKS libqzw libqz libhostutil libzrsec libcontainers qzguitest)
target_compile_definitions(mapgui_model_test_start_dialog_shell PRIVATE START_TEST_DIR="${start_tests}")

# The program's entry ended by a display shell that cannot make its windows:
# the entry and the display shell real, on a private X server; the framework's
# windows the recording fakes, one of which refuses.
set(start_end_real mapgui_model_start mapgui_classes_display mapgui_classes mapgui_fwbase mapgui_model
    mapgui_model_xbase mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures ${start_appreg})
mapgui_fakes_except(start_end_fakes REAL ${start_end_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_start_program_end SOURCES ${start_tests}/test_program_end.cpp
             REAL ${start_end_real} FAKES ${start_end_fakes}
             LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers qzxoptions)
