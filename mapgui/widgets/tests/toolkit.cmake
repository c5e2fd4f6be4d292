# Tests of the shared GUI library (included after the fakes exist).
set(dir ${CMAKE_CURRENT_LIST_DIR}/toolkit)
mapgui_gtest(mapgui_toolkit_test_signals SOURCES ${dir}/test_signals.cpp REAL mapgui_signals)
