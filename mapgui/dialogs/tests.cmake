# Tests of the dialogs (included after the fakes exist).
foreach(group base search names locate desc maps open submaps)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
