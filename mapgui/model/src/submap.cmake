# Submaps: the class with its tree, symbol lists and holding area, symbol
# creation and queries, status filters and compound status, geometry, layout
# control, background graphics and window.
set(submap_src ${CMAKE_CURRENT_LIST_DIR}/submap)
mapgui_library(mapgui_model_submap
               HEADERS model/Submap.h
               SOURCES ${submap_src}/Submap.cpp ${submap_src}/SubmapTree.cpp ${submap_src}/SubmapPlacement.cpp
                       ${submap_src}/SubmapCreation.cpp ${submap_src}/SubmapStatus.cpp
                       ${submap_src}/SubmapGeometry.cpp ${submap_src}/SubmapLayout.cpp
                       ${submap_src}/SubmapBackground.cpp ${submap_src}/SubmapWindow.cpp
               LINKS libqzw libqz libhostutil libzrot)
