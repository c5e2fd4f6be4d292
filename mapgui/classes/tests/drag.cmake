# The display shell's commands, closing, application registries, exit timer
# and drops, and the window drag helpers: the display shell's and the drag
# helpers' own code on the recording fakes of every other map header.
set(drag_tests ${CMAKE_CURRENT_LIST_DIR}/drag)
set(drag_real mapgui_classes_display mapgui_classes_drag mapgui_classes mapgui_fwbase mapgui_model)
mapgui_fakes_except(drag_fakes REAL ${drag_real} DIRS model layout widgets classes appmgr registration dialogs objdialogs)
foreach(t commands appl drop)
  mapgui_gtest(mapgui_classes_test_drag_${t}
               SOURCES ${drag_tests}/WindowWorld.cpp ${drag_tests}/test_${t}.cpp
               REAL ${drag_real} FAKES ${drag_fakes}
               LINKS qzguitest libqzw libqz libcontainers Xtst)
endforeach()
