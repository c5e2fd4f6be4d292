# The registration work area over a registry read from registration files of
# the test's own: the real parser, loaders, records, writer and application
# manager. The managers are fakes in the first program and the real ones,
# once their group's library exists, in the second (conflicts and the merged
# lists a save changes).
set(work_tests ${CMAKE_CURRENT_LIST_DIR}/work)
if(TARGET mapgui_registration_parse AND TARGET mapgui_registration_records AND TARGET mapgui_appmgr_core)
  set(work_real mapgui_registration_work mapgui_registration_loaders mapgui_registration_loading
      mapgui_registration_parse mapgui_registration_records mapgui_appmgr_core mapgui_appmgr mapgui_registration
      mapgui_model mapgui_model_symbols mapgui_model_active mapgui_model_atlas mapgui_mapdb mapgui_objdialogs)
  foreach(lib mapgui_appmgr_events)
    if(TARGET ${lib})
      list(APPEND work_real ${lib})
    endif()
  endforeach()
  set(work_links libqzw libqz libhostutil libcontainers libzrot libzrsec libzrotwire qztest)
  set(work_defs QZW_BASE_FIELDS="${CMAKE_SOURCE_DIR}/platform/qzw_fields/base.fields")

  mapgui_fakes_except(work_fakes REAL ${work_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_work
               SOURCES ${work_tests}/test_work_lists.cpp ${work_tests}/test_work_update.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/loading/NoRequests.cpp
               REAL ${work_real} FAKES ${work_fakes} LINKS ${work_links})
  target_compile_definitions(mapgui_registration_test_work PRIVATE ${work_defs})
  target_include_directories(mapgui_registration_test_work PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

  if(TARGET mapgui_registration_menus)
    set(work_merged_real ${work_real} mapgui_registration_menus)
    mapgui_fakes_except(work_merged_fakes REAL ${work_merged_real} DIRS ${MAPGUI_DIRS})
    mapgui_gtest(mapgui_registration_test_work_merged
                 SOURCES ${work_tests}/test_work_conflicts.cpp ${CMAKE_CURRENT_LIST_DIR}/loading/NoRequests.cpp
                 REAL ${work_merged_real} FAKES ${work_merged_fakes} LINKS ${work_links})
    target_compile_definitions(mapgui_registration_test_work_merged PRIVATE ${work_defs})
    target_include_directories(mapgui_registration_test_work_merged PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  endif()
endif()
