# The event senders of App and the help requests over real socket pairs: the
# messages as a connected application reads them. Everything else (the map
# model, the application manager's tables, the other App members) is a
# recording fake, scripted where the senders read it.
set(events_tests ${CMAKE_CURRENT_LIST_DIR}/events)
requests_sub_partial_fake(events_app_fake registration/App.h
                          "App::(send[A-Z][A-Za-z]*|addEventInterest|removeEventInterest)")
set(events_real mapgui_appmgr_events mapgui_appmgr_requests_sub mapgui_appmgr mapgui_model)
mapgui_fakes_except(events_fakes REAL ${events_real} DIRS ${MAPGUI_DIRS})
list(REMOVE_ITEM events_fakes registration/App.h)
foreach(t delivery help)
  if(EXISTS ${events_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_appmgr_test_events_${t}
                 SOURCES ${events_tests}/test_${t}.cpp ${events_app_fake} ${requests_sub_requests_fake}
                         ${CMAKE_CURRENT_LIST_DIR}/support/ConnectionOutputDirect.cpp
                 REAL ${events_real} FAKES ${events_fakes}
                 LINKS libqzw libqz libcontainers libhostutil ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X)
    target_include_directories(mapgui_appmgr_test_events_${t} PRIVATE ${MAPGUI_ROOT}/appmgr/src)
  endif()
endforeach()
