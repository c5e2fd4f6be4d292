# The display shell's construction, resources and top-level windows, on a
# private X server: its own code with the base object, the window base and the
# toolkit real, the program's own application server and registry, and the
# recording fakes of the other framework windows and of everything else, so
# each window it asks for shows in the call log.
set(display_tests ${CMAKE_CURRENT_LIST_DIR}/display)
# The application server and the registry are the program's own.
get_property(display_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(display_real mapgui_classes_display mapgui_classes mapgui_fwbase mapgui_model mapgui_model_xbase mapgui_toolkit
    mapgui_signals mapgui_xzr mapgui_pictures ${display_appreg})
mapgui_fakes_except(display_fakes REAL ${display_real}
                    DIRS model layout widgets classes appmgr registration dialogs objdialogs)
foreach(t resources shell)
  mapgui_gtest(mapgui_classes_test_display_${t}
               SOURCES ${display_tests}/DisplayFixture.cpp ${display_tests}/test_${t}.cpp
               REAL ${display_real} FAKES ${display_fakes}
               LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers)
  target_compile_definitions(mapgui_classes_test_display_${t} PRIVATE DISPLAY_TEST_DIR="${display_tests}")
endforeach()

# The start-up windows on the real framework: built only where every window
# group it needs exists; the tool palette, control-desk tool and embedding
# channel stay fakes.
set(display_window_libs mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin mapgui_classes_control
    mapgui_classes_viewarea mapgui_classes_viewnode mapgui_classes_scrolledbox mapgui_classes_boxes
    mapgui_classes_tree mapgui_classes_drag)
set(display_all_windows TRUE)
foreach(lib ${display_window_libs})
  if(NOT TARGET ${lib})
    set(display_all_windows FALSE)
  endif()
endforeach()
if(display_all_windows)
  set(display_startup_real ${display_real} ${display_window_libs} mapgui_widgets mapgui_submapwin mapgui_graphlayout)
  mapgui_fakes_except(display_startup_fakes REAL ${display_startup_real}
                      DIRS model layout widgets classes appmgr registration dialogs objdialogs)
  mapgui_gtest(mapgui_classes_test_display_startup
               SOURCES ${display_tests}/DisplayFixture.cpp ${display_tests}/test_startup.cpp
               REAL ${display_startup_real} FAKES ${display_startup_fakes}
               LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
  target_compile_definitions(mapgui_classes_test_display_startup PRIVATE DISPLAY_TEST_DIR="${display_tests}")
endif()
