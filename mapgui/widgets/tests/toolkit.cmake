# Tests of the shared GUI library (included after the fakes exist).
set(dir ${CMAKE_CURRENT_LIST_DIR}/toolkit)
mapgui_gtest(mapgui_toolkit_test_signals SOURCES ${dir}/test_signals.cpp REAL mapgui_signals)
foreach(t creation shield dialogs help product_info)
  if(EXISTS ${dir}/test_${t}.cpp)
    mapgui_gtest(mapgui_toolkit_test_${t} SOURCES ${dir}/test_${t}.cpp
                 REAL mapgui_toolkit mapgui_signals mapgui_fwbase LINKS qzguitest libqzw)
    target_compile_definitions(mapgui_toolkit_test_${t} PRIVATE TOOLKIT_TEST_DIR="${dir}"
                               TOOLKIT_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
  endif()
endforeach()
