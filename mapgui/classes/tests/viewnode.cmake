# The view nodes over the real model (map, submaps, objects and symbols on the
# real object and map databases), the real map drawing widget, box widget and
# toolkit, and the program's own application server and registry; every
# other framework window, the menus and the dialogs are recording fakes.
set(viewnode_tests ${CMAKE_CURRENT_LIST_DIR}/viewnode)
set(viewnode_real mapgui_classes_viewnode mapgui_classes mapgui_fwbase
    mapgui_model mapgui_model_symbols mapgui_model_xbase mapgui_model_iconconn mapgui_model_submap
    mapgui_model_object mapgui_model_symbol mapgui_model_start mapgui_model_atlas mapgui_model_map
    mapgui_model_active mapgui_model_activemap mapgui_layout mapgui_mapdb mapgui_graphlayout
    mapgui_widgets mapgui_pictures mapgui_xzr mapgui_signals mapgui_toolkit)
# The application server and the registry are the program's own.
get_property(viewnode_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND viewnode_real ${viewnode_real_appreg})
mapgui_fakes_except(viewnode_fakes REAL ${viewnode_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_classes_test_viewnode_nodes
             SOURCES ${viewnode_tests}/test_view_node.cpp ${viewnode_tests}/test_node_presentation.cpp
             REAL ${viewnode_real} FAKES ${viewnode_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
                   libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
                   ${MAPGUI_GDBM_COMPAT})
target_include_directories(mapgui_classes_test_viewnode_nodes PRIVATE ${MAPGUI_ROOT}/widgets/src)
target_compile_definitions(mapgui_classes_test_viewnode_nodes PRIVATE VIEWNODE_GOLDEN_DIR="${viewnode_tests}/golden")
