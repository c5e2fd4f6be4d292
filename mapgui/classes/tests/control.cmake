# The control pane on a private X server: its own code with the real window
# base, percent layout, widgets and toolkit; the display shell, the tree
# manager, the tool palette and the rest are their recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/mainwin/own_code.cmake)
set(control_tests ${CMAKE_CURRENT_LIST_DIR}/control)
mainwin_own_code_test(mapgui_classes_test_control_pane SOURCES ${control_tests}/test_control.cpp
                      REAL mapgui_classes_control)
target_compile_definitions(mapgui_classes_test_control_pane PRIVATE CONTROL_TEST_DIR="${control_tests}")
