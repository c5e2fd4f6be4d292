# The navigation tree on the real tree positioning, widgets and window base,
# with the recording fakes of every other framework group, the model and the
# directories above (the roots strip, the view nodes and the display shell
# are scripted through their fakes).
set(tree_tests ${CMAKE_CURRENT_LIST_DIR}/tree)
set(tree_real mapgui_classes_tree mapgui_classes_linked mapgui_classes mapgui_fwbase mapgui_model mapgui_graphlayout
    mapgui_xzr mapgui_toolkit mapgui_signals mapgui_submapwin mapgui_widgets mapgui_pictures)
# The application server and the registry are the program's own.
get_property(tree_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND tree_real ${tree_real_appreg})
mapgui_fakes_except(tree_fakes REAL ${tree_real} DIRS ${MAPGUI_DIRS})
foreach(what drawing manager)
  mapgui_gtest(mapgui_classes_test_tree_${what}
    SOURCES ${tree_tests}/TreeFixture.cpp ${tree_tests}/test_${what}.cpp
    REAL ${tree_real}
    FAKES ${tree_fakes}
    LINKS qzguitest libqzw libqz libcontainers Xtst)
  target_compile_definitions(mapgui_classes_test_tree_${what} PRIVATE TREE_GOLDEN_DIR="${tree_tests}/golden")
endforeach()
