# The object search on the program's real model over the real object and map
# databases, headless: every real library the program links, the search's
# own, and the fakes of what is left (the other dialogs among them). String
# matches are recorded on their way to the library (a wrapped link).
include_guard(GLOBAL)
set(dlgsearch_tests ${CMAKE_CURRENT_LIST_DIR}/search)
set(dlgsearch_real ${mapgui_real} mapgui_dialogs_search)
list(REMOVE_DUPLICATES dlgsearch_real)
mapgui_fakes_except(dlgsearch_fakes REAL ${dlgsearch_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_dialogs_test_object_search SOURCES ${dlgsearch_tests}/test_object_search.cpp
             REAL ${dlgsearch_real} FAKES ${dlgsearch_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                   libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                   PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
target_link_options(mapgui_dialogs_test_object_search PRIVATE -Wl,--wrap=_QZwDbGetStringFieldMatches)
