# The framework shell on a private X server, with the real libraries and the
# fakes of the linked window's tests (linked.cmake comes first; fixture:
# linked/WindowFixture.h).
set(shell_tests ${CMAKE_CURRENT_LIST_DIR}/shell)
mapgui_gtest(mapgui_classes_test_shell_windows
             SOURCES ${linked_tests}/WindowFixture.cpp ${shell_tests}/test_shell.cpp
             REAL ${linked_real} FAKES ${linked_fakes}
             LINKS qzguitest libqzw libqz libcontainers)
target_include_directories(mapgui_classes_test_shell_windows PRIVATE ${linked_tests})
target_compile_definitions(mapgui_classes_test_shell_windows PRIVATE WINDOW_GOLDEN_DIR="${shell_tests}/golden")
