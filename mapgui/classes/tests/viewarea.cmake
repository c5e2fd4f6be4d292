# The view area on real widgets among the recording fakes of the other
# framework windows, the model beyond its helpers, the submap window, the map
# drawing widget and the menus. The fakes stay when their code lands: the
# fixture scripts them and the tests read their call log.
set(viewarea_tests ${CMAKE_CURRENT_LIST_DIR}/viewarea)
set(viewarea_real mapgui_classes_viewarea mapgui_classes mapgui_fwbase mapgui_model mapgui_xzr mapgui_toolkit
    mapgui_signals)
# The application server and the registry are the program's own.
get_property(viewarea_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND viewarea_real ${viewarea_real_appreg})
mapgui_fakes_except(viewarea_fakes REAL ${viewarea_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_classes_test_viewarea_window
             SOURCES ${viewarea_tests}/ViewAreaFixture.cpp ${viewarea_tests}/test_view_area.cpp
             REAL ${viewarea_real} FAKES ${viewarea_fakes}
             LINKS qzguitest libqzw libqz libcontainers)
