# The registration requests over scripted stand-ins of the records, the
# registry and the work area (RegWorld), with the real path manager; the
# message functions over a real pair of connected channels.
set(requests_reg_tests ${CMAKE_CURRENT_LIST_DIR}/requests_reg)
mapgui_fakes_except(requests_reg_fakes REAL mapgui_appmgr_requests_reg mapgui_appmgr mapgui_model DIRS ${MAPGUI_DIRS})
foreach(t apps actions contexts menus messages)
  mapgui_gtest(mapgui_appmgr_test_requests_reg_${t}
               SOURCES ${requests_reg_tests}/RegWorld.cpp ${requests_reg_tests}/test_${t}.cpp
                       ${MAPGUI_ROOT}/appmgr/tests/support/ConnectionOutputDirect.cpp
               REAL mapgui_appmgr_requests_reg mapgui_appmgr mapgui_model FAKES ${requests_reg_fakes}
               LINKS libqzw libqz libcontainers)
  target_include_directories(mapgui_appmgr_test_requests_reg_${t} PRIVATE ${MAPGUI_ROOT}/appmgr/src
                             ${MAPGUI_ROOT}/appmgr/src/requests_reg
                             $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()

# Over the real records and connection record, once their libraries exist.
if(TARGET mapgui_registration_records AND TARGET mapgui_registration_loading)
  set(requests_reg_real mapgui_appmgr_requests_reg mapgui_appmgr mapgui_model mapgui_registration_records
      mapgui_registration_loading)
  mapgui_fakes_except(requests_reg_real_fakes REAL ${requests_reg_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_appmgr_test_requests_reg_records
               SOURCES ${requests_reg_tests}/RegWorld.cpp ${requests_reg_tests}/test_records.cpp
                       ${MAPGUI_ROOT}/appmgr/tests/support/ConnectionOutputDirect.cpp
               REAL ${requests_reg_real} FAKES ${requests_reg_real_fakes}
               LINKS libqzw libqz libzrsec libcontainers)
  target_include_directories(mapgui_appmgr_test_requests_reg_records PRIVATE ${MAPGUI_ROOT}/appmgr/src
                             ${MAPGUI_ROOT}/appmgr/src/requests_reg
                             $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
endif()

# Registration requests from untrusted bytes: the checked-in corpus and
# seeded mutations of it in every build; a libFuzzer target on request.
set(requests_reg_fuzz ${requests_reg_tests}/fuzz)
set(requests_reg_fake_objects)
foreach(h ${requests_reg_fakes})
  string(REGEX REPLACE "^([a-z]+)/([A-Za-z0-9_]+)\\.h$" "mapgui_fake_\\1_\\2" fake_target ${h})
  list(APPEND requests_reg_fake_objects ${fake_target})
endforeach()
set(requests_reg_fuzz_sources ${requests_reg_fuzz}/reg_request_one.cpp ${requests_reg_tests}/RegWorld.cpp
    ${MAPGUI_ROOT}/appmgr/tests/support/ConnectionOutputDirect.cpp)
set(requests_reg_fuzz_links mapgui_appmgr_requests_reg mapgui_appmgr mapgui_model ${requests_reg_fake_objects}
    mapgui_includes qzguitest_fakes libqzw libqz libcontainers GTest::gtest)
qz_corpus_replay(mapgui_appmgr_test_requests_reg_corpus_replay PROGRAM mapgui_appmgr_reg_requests_replay
                 SOURCES ${requests_reg_fuzz}/replay_reg_requests.cpp ${requests_reg_fuzz_sources}
                 LINKS ${requests_reg_fuzz_links}
                 INCLUDES ${MAPGUI_ROOT}/appmgr/src ${MAPGUI_ROOT}/appmgr/src/requests_reg $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                 CORPUS ${requests_reg_fuzz}/corpus MUTATIONS 30)
add_executable(mapgui_appmgr_make_reg_corpus EXCLUDE_FROM_ALL ${requests_reg_fuzz}/make_reg_corpus.cpp)
target_link_libraries(mapgui_appmgr_make_reg_corpus PRIVATE libqzw)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_appmgr_reg_requests_fuzz ${requests_reg_fuzz}/fuzz_reg_requests.cpp ${requests_reg_fuzz_sources})
  qz_fuzzer(mapgui_appmgr_reg_requests_fuzz CORPUS ${requests_reg_fuzz}/corpus)
  target_link_libraries(mapgui_appmgr_reg_requests_fuzz PRIVATE ${requests_reg_fuzz_links})
  target_include_directories(mapgui_appmgr_reg_requests_fuzz PRIVATE ${MAPGUI_ROOT}/appmgr/src
                             ${MAPGUI_ROOT}/appmgr/src/requests_reg $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
endif()

# The update requests over the real work area, records, registry and writer,
# once the work area's library exists (the menu managers and the tool
# palette manager real with theirs).
if(TARGET mapgui_registration_work AND TARGET mapgui_registration_parse AND TARGET mapgui_appmgr_core)
  set(requests_reg_work_real mapgui_appmgr_requests_reg mapgui_registration_work mapgui_registration_loaders
      mapgui_registration_loading mapgui_registration_parse mapgui_registration_records mapgui_appmgr_core
      mapgui_appmgr mapgui_registration mapgui_model mapgui_model_symbols mapgui_model_active mapgui_model_atlas
      mapgui_mapdb mapgui_objdialogs)
  foreach(lib mapgui_appmgr_events mapgui_registration_menus mapgui_registration_tools)
    if(TARGET ${lib})
      list(APPEND requests_reg_work_real ${lib})
    endif()
  endforeach()
  mapgui_fakes_except(requests_reg_work_fakes REAL ${requests_reg_work_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_appmgr_test_requests_reg_work_area
               SOURCES ${requests_reg_tests}/test_update_on_work_area.cpp
                       ${MAPGUI_ROOT}/registration/tests/loading/NoRequests.cpp
               REAL ${requests_reg_work_real} FAKES ${requests_reg_work_fakes}
               LINKS libqzw libqz libhostutil libcontainers libzrot libzrsec libzrotwire qztest)
  target_compile_definitions(mapgui_appmgr_test_requests_reg_work_area PRIVATE
                             QZW_BASE_FIELDS="${CMAKE_SOURCE_DIR}/platform/qzw_fields/base.fields")
  target_include_directories(mapgui_appmgr_test_requests_reg_work_area PRIVATE ${MAPGUI_ROOT}/registration/tests
                             ${MAPGUI_ROOT}/registration/tests/work ${MAPGUI_ROOT}/appmgr/src)
endif()
