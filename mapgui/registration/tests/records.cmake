# The registry's records against recording fakes of the rest of the program:
# the function table and its dispatcher, the menu and tool model, the
# applications, actions and enrolments (the rules, commands and connections
# scripted), and the configuration values over a real object database and map.
set(records_tests ${CMAKE_CURRENT_LIST_DIR}/records)
set(records_real mapgui_registration_records mapgui_registration mapgui_model)
mapgui_fakes_except(records_fakes REAL ${records_real} DIRS ${MAPGUI_DIRS})
set(records_links libqzw libqz libzrsec libcontainers libhostutil qztest)
# The action message's way out: straight onto the channel, as a peer that
# always reads sees it (the connection code is not linked here).
set(records_appmgr ${CMAKE_CURRENT_LIST_DIR}/../../appmgr)

function(records_test name)
  cmake_parse_arguments(A "" "" "REAL;FAKES;LINKS;SOURCES" ${ARGN})
  mapgui_gtest(mapgui_registration_test_records_${name}
               SOURCES ${records_tests}/test_${name}.cpp ${records_appmgr}/tests/support/ConnectionOutputDirect.cpp
                       ${A_SOURCES}
               REAL ${A_REAL} FAKES ${A_FAKES} LINKS ${A_LINKS})
  target_include_directories(mapgui_registration_test_records_${name} PRIVATE ${records_appmgr}/src)
endfunction()

foreach(t functions menu_model app_records actions action_run)
  records_test(${t} REAL ${records_real} FAKES ${records_fakes} LINKS ${records_links})
endforeach()
# A started action finds its framework window from a real widget's shell.
target_link_libraries(mapgui_registration_test_records_action_run PRIVATE qzguitest)
# The security level asked of a scripted security daemon.
if(TARGET zrsec_testpeer)
  records_test(security SOURCES ${records_tests}/SecurityPeer.cpp
               REAL ${records_real} FAKES ${records_fakes} LINKS ${records_links} zrsec_testpeer)
endif()
# Configuration values over the real map, atlas and databases; the map's
# elements are the map tests' stand-in. The map sends its events through
# App's senders, which the application server's events library holds.
if(TARGET mapgui_appmgr_events)
  set(records_map_real ${records_real} mapgui_model_map mapgui_model_atlas mapgui_model_active
      mapgui_mapdb mapgui_layout mapgui_graphlayout mapgui_appmgr_events)
  mapgui_fakes_except(records_map_fakes REAL ${records_map_real} DIRS ${MAPGUI_DIRS})
  records_test(config_values REAL ${records_map_real} FAKES ${records_map_fakes} LINKS ${records_links} libzrot)
  target_include_directories(mapgui_registration_test_records_config_values PRIVATE
                             ${CMAKE_CURRENT_LIST_DIR}/../../model/tests)
endif()
# The same rows on the program's real handlers (map, view, symbol and help
# commands) over the real map, once every group of commands is there.
if(TARGET mapgui_registration_submenus AND TARGET mapgui_registration_symcmds AND TARGET mapgui_registration_mapcmds)
  # The menu managers stay fakes (they say which window holds the entry),
  # also in a build that links every pending group and once they land.
  set(records_rows_real ${mapgui_real})
  get_property(records_rows_pending GLOBAL PROPERTY MAPGUI_PENDING_LIBS)
  if(records_rows_pending)
    list(REMOVE_ITEM records_rows_real ${records_rows_pending})
  endif()
  # The rows' questions and errors are read from the boxes' recorded calls.
  list(REMOVE_ITEM records_rows_real mapgui_registration_menus ${mapgui_dialog_libs})
  list(APPEND records_rows_real mapgui_registration_submenus mapgui_registration_symcmds mapgui_registration_mapcmds)
  mapgui_fakes_except(records_rows_fakes REAL ${records_rows_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_records_function_rows
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapcmds/test_function_rows.cpp
               REAL ${records_rows_real} FAKES ${records_rows_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
endif()
