# The display shell's commands, closing, application registries, exit timer
# and drops, and the window drag helpers: the display shell's and the drag
# helpers' own code on the recording fakes of every other map header.
set(drag_tests ${CMAKE_CURRENT_LIST_DIR}/drag)
# The commands' test reads what the display shell tells the application
# manager; the application registries and the drops run on the program's own
# application server and registry.
set(drag_real mapgui_classes_display mapgui_classes_drag mapgui_classes mapgui_fwbase mapgui_model)
get_property(drag_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(drag_server_real ${drag_real} ${drag_appreg})
foreach(t commands appl drop)
  if(t STREQUAL "commands")
    set(drag_t_real ${drag_real})
  else()
    set(drag_t_real ${drag_server_real})
  endif()
  mapgui_fakes_except(drag_fakes REAL ${drag_t_real} DIRS model layout widgets classes appmgr registration dialogs objdialogs)
  mapgui_gtest(mapgui_classes_test_drag_${t}
               SOURCES ${drag_tests}/WindowWorld.cpp ${drag_tests}/test_${t}.cpp
               REAL ${drag_t_real} FAKES ${drag_fakes}
               LINKS qzguitest libqzw libqz libcontainers Xtst)
endforeach()
