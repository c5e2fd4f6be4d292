# The icon strips on the real widgets, the real window base and the fakes of
# every other framework class, of the model and of the other directories
# (view nodes, view areas, the tree manager and the display shell are
# scripted through their fakes).
set(boxes_tests ${CMAKE_CURRENT_LIST_DIR}/boxes)
set(boxes_real mapgui_classes_scrolledbox mapgui_classes_boxes mapgui_classes mapgui_fwbase mapgui_xzr
    mapgui_widgets mapgui_pictures mapgui_toolkit mapgui_signals mapgui_model)
# The application server and the registry are the program's own.
get_property(boxes_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND boxes_real ${boxes_real_appreg})
mapgui_fakes_except(boxes_fakes REAL ${boxes_real} DIRS ${MAPGUI_DIRS})
foreach(t scrolled_box view_boxes)
  mapgui_gtest(mapgui_classes_test_boxes_${t}
               SOURCES ${boxes_tests}/BoxFixture.cpp ${boxes_tests}/test_${t}.cpp
               REAL ${boxes_real} FAKES ${boxes_fakes}
               LINKS qzguitest libqzw libqz libcontainers Xtst)
  target_compile_definitions(mapgui_classes_test_boxes_${t} PRIVATE BOXES_GOLDEN_DIR="${boxes_tests}/golden")
endforeach()
# The roots strip with the real root-button highlight of the submap window
# group (which reads the model only through its fakes here).
set(boxes_highlight_fakes ${boxes_fakes})
get_target_property(submapwin_headers mapgui_submapwin MAPGUI_HEADERS)
list(REMOVE_ITEM boxes_highlight_fakes ${submapwin_headers})
mapgui_gtest(mapgui_classes_test_boxes_root_highlight
             SOURCES ${boxes_tests}/BoxFixture.cpp ${boxes_tests}/test_root_highlight.cpp
             REAL ${boxes_real} mapgui_submapwin FAKES ${boxes_highlight_fakes}
             LINKS qzguitest libqzw libqz libcontainers Xtst)
