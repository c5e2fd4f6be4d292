# The linked window and moving windows between shells, on a private X server.
# Real: the framework's window bases, shells, the own widgets and the widget
# shield; every other header is its recording fake (the display shell and the
# main window are scripted by the fixture, see linked/WindowFixture.h).
set(linked_tests ${CMAKE_CURRENT_LIST_DIR}/linked)
set(linked_real mapgui_classes_linked mapgui_classes_shell mapgui_classes mapgui_fwbase mapgui_model mapgui_xzr
    mapgui_toolkit mapgui_signals)
# The application server and the registry are the program's own.
get_property(linked_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND linked_real ${linked_real_appreg})
mapgui_fakes_except(linked_fakes REAL ${linked_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_classes_test_linked_windows
             SOURCES ${linked_tests}/WindowFixture.cpp ${linked_tests}/test_linked.cpp
             REAL ${linked_real} FAKES ${linked_fakes}
             LINKS qzguitest libqzw libqz libcontainers)
target_include_directories(mapgui_classes_test_linked_windows PRIVATE ${linked_tests})
target_compile_definitions(mapgui_classes_test_linked_windows PRIVATE WINDOW_GOLDEN_DIR="${linked_tests}/golden")
