# Tests of the registration language: its own code over the real symbol
# classes and types, helpers and path manager of the map program, and the
# recording fakes of every other header (applications, menus, tools, rules,
# the atlas and its fields are read back from the call log or scripted).
set(regparse_tests ${CMAKE_CURRENT_LIST_DIR}/parse)
set(regparse_real mapgui_registration_parse mapgui_model mapgui_model_symbols mapgui_appmgr)
mapgui_fakes_except(regparse_fakes REAL ${regparse_real} DIRS ${MAPGUI_DIRS})
foreach(t language meaning badinput fields station_apps)
  if(NOT EXISTS ${regparse_tests}/test_${t}.cpp)
    continue()
  endif()
  mapgui_gtest(mapgui_registration_test_parse_${t}
               SOURCES ${regparse_tests}/RegDriver.cpp ${regparse_tests}/FakeRegistryLeaks.cpp
                       ${regparse_tests}/test_${t}.cpp
               REAL ${regparse_real} FAKES ${regparse_fakes}
               LINKS libqzw libcontainers libhostutil libqz)
  target_include_directories(mapgui_registration_test_parse_${t} PRIVATE ${MAPGUI_REGPARSE_INCLUDES})
  target_compile_definitions(mapgui_registration_test_parse_${t} PRIVATE REGPARSE_TEST_DIR="${regparse_tests}")
endforeach()
target_include_directories(mapgui_registration_test_parse_fields PRIVATE ${CMAKE_SOURCE_DIR}/platform/qzw/db/tests)
target_compile_definitions(mapgui_registration_test_parse_station_apps PRIVATE QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The rules a parse makes over the real rule classes (the tests above read
# them from the fakes' call log).
list(REMOVE_ITEM regparse_fakes appmgr/Rules.h)
mapgui_gtest(mapgui_registration_test_parse_rules
             SOURCES ${regparse_tests}/RegDriver.cpp ${regparse_tests}/FakeRegistryLeaks.cpp
                     ${regparse_tests}/test_rules.cpp
                     ${MAPGUI_ROOT}/appmgr/src/core/Rules.cpp
             REAL ${regparse_real} FAKES ${regparse_fakes}
             LINKS libqzw libcontainers libhostutil libqz)
target_include_directories(mapgui_registration_test_parse_rules PRIVATE ${MAPGUI_REGPARSE_INCLUDES})
list(APPEND regparse_fakes appmgr/Rules.h)

# What a parse frees and keeps, over the real records and with the leak
# checker on (the driver above turns it off, so this program goes without it).
# It proves nothing without the checker, so only the sanitizer build has it.
if(QZ_SANITIZE)
  set(regleak_real ${regparse_real} mapgui_registration_records mapgui_registration)
  mapgui_fakes_except(regleak_fakes REAL ${regleak_real} DIRS ${MAPGUI_DIRS})
  # The action message's way out, as the records' tests give it.
  mapgui_gtest(mapgui_registration_test_parse_leaks
               SOURCES ${regparse_tests}/test_leaks.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/../../appmgr/tests/support/ConnectionOutputDirect.cpp
               REAL ${regleak_real} FAKES ${regleak_fakes}
               LINKS libqzw libcontainers libhostutil libqz libzrsec)
  target_include_directories(mapgui_registration_test_parse_leaks PRIVATE ${MAPGUI_REGPARSE_INCLUDES}
                             ${CMAKE_CURRENT_LIST_DIR}/../../appmgr/src)
endif()

# The scanner and grammar over the checked-in corpus and seeded mutations of
# it, in every build; with QZ_BUILD_FUZZ also as a libFuzzer target. Over the
# real records, rules and registry tables, as the leak test above: what a
# parse hands the registry stays reachable from its tables, so the leak
# checker, on here, sees only what a parse lost. Over the recording fakes,
# which drop what they are handed, every parse leaked and the checker had to
# be off.
set(regparse_fuzz ${regparse_tests}/fuzz)
set(regfuzz_real ${regparse_real} mapgui_registration_records mapgui_registration)
mapgui_fakes_except(regfuzz_fakes REAL ${regfuzz_real} DIRS ${MAPGUI_DIRS})
set(regfuzz_fake_objects)
foreach(h ${regfuzz_fakes})
  if(h MATCHES "^([a-z]+)/([A-Za-z0-9_]+)\\.h$" AND NOT h STREQUAL "appmgr/Rules.h")
    list(APPEND regfuzz_fake_objects mapgui_fake_${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
  endif()
endforeach()
set(regparse_fuzz_links ${regfuzz_real} ${regfuzz_fake_objects} mapgui_includes qzguitest_fakes
    libqzw libcontainers libhostutil libqz libzrsec)
# The real rules, and the action message's way out as the records' tests give it.
set(regparse_fuzz_parts ${regparse_fuzz}/parse_one.cpp ${regparse_tests}/RegDriver.cpp
    ${MAPGUI_ROOT}/appmgr/src/core/Rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../appmgr/tests/support/ConnectionOutputDirect.cpp)
set(regparse_fuzz_includes ${MAPGUI_REGPARSE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR}/../../appmgr/src)
qz_corpus_replay(mapgui_registration_test_parse_corpus_replay PROGRAM mapgui_regparse_corpus_replay
                 SOURCES ${regparse_fuzz}/replay_parse.cpp ${regparse_fuzz_parts} LINKS ${regparse_fuzz_links}
                 INCLUDES ${regparse_fuzz_includes} CORPUS ${regparse_fuzz}/corpus MUTATIONS 100 STAGED)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_regparse_fuzz ${regparse_fuzz}/fuzz_parse.cpp ${regparse_fuzz_parts})
  target_include_directories(mapgui_regparse_fuzz PRIVATE ${regparse_fuzz_includes})
  qz_fuzzer(mapgui_regparse_fuzz CORPUS ${regparse_fuzz}/corpus)
  target_link_libraries(mapgui_regparse_fuzz PRIVATE ${regparse_fuzz_links})
endif()
