# Tests of the registration loading, the writer and the started application's
# record. Each links the group's real code, the landed libraries it needs and
# the fakes of everything else; the records of the registry are fakes here
# (fields set by the tests), except in the round trips through the parser.
set(loading_tests ${CMAKE_CURRENT_LIST_DIR}/loading)
set(loading_links libqzw libqz libhostutil libcontainers libzrot qztest)

set(loading_writer_real mapgui_registration_loading mapgui_model)
mapgui_fakes_except(loading_writer_fakes REAL ${loading_writer_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_registration_test_loading_writer SOURCES ${loading_tests}/test_writer.cpp
             REAL ${loading_writer_real} FAKES ${loading_writer_fakes} LINKS ${loading_links})
target_compile_definitions(mapgui_registration_test_loading_writer PRIVATE LOADING_TEST_DIR="${loading_tests}")
target_include_directories(mapgui_registration_test_loading_writer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
mapgui_gtest(mapgui_registration_test_loading_appinfo SOURCES ${loading_tests}/test_appinfo.cpp
             REAL ${loading_writer_real} FAKES ${loading_writer_fakes} LINKS ${loading_links})
target_include_directories(mapgui_registration_test_loading_appinfo PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

# The loaders, the shipped files and the round trips need the parser, the
# records and the application manager's core; they are written as those land.
if(TARGET mapgui_registration_parse AND TARGET mapgui_registration_records AND TARGET mapgui_appmgr_core)
  set(loading_real mapgui_registration_loaders mapgui_registration_loading mapgui_registration_parse
      mapgui_registration_records mapgui_appmgr_core mapgui_appmgr mapgui_registration mapgui_model
      mapgui_model_symbols mapgui_model_active mapgui_model_atlas mapgui_mapdb mapgui_objdialogs)
  # App's event senders.
  foreach(lib mapgui_appmgr_events)
    if(TARGET ${lib})
      list(APPEND loading_real ${lib})
    endif()
  endforeach()
  mapgui_fakes_except(loading_fakes REAL ${loading_real} DIRS ${MAPGUI_DIRS})
  foreach(t loading shipped roundtrip)
    mapgui_gtest(mapgui_registration_test_loading_${t}
                 SOURCES ${loading_tests}/test_${t}.cpp ${loading_tests}/NoRequests.cpp
                 REAL ${loading_real} FAKES ${loading_fakes} LINKS ${loading_links} libzrsec libzrotwire)
    target_compile_definitions(mapgui_registration_test_loading_${t} PRIVATE
                               LOADING_TEST_DIR="${loading_tests}"
                               REGISTRATION_FILES_DIR="${CMAKE_CURRENT_LIST_DIR}/../files"
                               QZW_BASE_FIELDS="${CMAKE_SOURCE_DIR}/platform/qzw_fields/base.fields")
    target_include_directories(mapgui_registration_test_loading_${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  endforeach()
endif()

# Files whose reading fails during a loading pass; the test answers the
# loading thread's reads itself (Linux seccomp listener).
if(TARGET mapgui_registration_parse AND TARGET mapgui_registration_records AND TARGET mapgui_appmgr_core
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  mapgui_gtest(mapgui_registration_test_loading_unreadable
               SOURCES ${loading_tests}/test_unreadable.cpp ${loading_tests}/NoRequests.cpp
               REAL ${loading_real} FAKES ${loading_fakes} LINKS ${loading_links} libzrsec libzrotwire)
  target_compile_definitions(mapgui_registration_test_loading_unreadable PRIVATE
                             QZW_BASE_FIELDS="${CMAKE_SOURCE_DIR}/platform/qzw_fields/base.fields")
  target_include_directories(mapgui_registration_test_loading_unreadable PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
