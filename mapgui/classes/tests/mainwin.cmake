# The main window on a private X server: its own code with the real window
# base, percent layout, widgets and toolkit, and the program's own
# application server and registry; every other framework class, the model,
# the menus and the dialogs are their recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/mainwin/own_code.cmake)
set(mainwin_tests ${CMAKE_CURRENT_LIST_DIR}/mainwin)
mainwin_own_code_test(mapgui_classes_test_mainwin_window SOURCES ${mainwin_tests}/test_main_window.cpp
                      REAL mapgui_classes_mainwin)
target_compile_definitions(mapgui_classes_test_mainwin_window PRIVATE MAINWIN_TEST_DIR="${mainwin_tests}")
