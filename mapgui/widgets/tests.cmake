# Tests of the widgets directory, one file per group (included after the fakes exist).
foreach(group mapwidget submapwin pictures xzr toolkit)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
