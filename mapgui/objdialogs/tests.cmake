set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_objdialogs_test_field_binding SOURCES ${dir}/test_field_binding.cpp
             REAL mapgui_objdialogs mapgui_model
             FAKES model/Atlas.h model/Field.h model/Globals.h model/Exit.h LINKS libqzw libcontainers)

# The object dialogs' groups, each with its own tests.
foreach(group addicon adddesc attrs submapdesc lists describe addconn symdesc)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
