# The identifier codec, the configuration reader and package registry, the
# at_ conversions and the trace facility of libmpapi, and their tests.
set(MPAPI_UTIL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_oid_codec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_config.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_registry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_at_oid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_at_label.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_print.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_dump.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_pm_dump.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_pei_dump.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_value_dump.cpp)

if(QZ_BUILD_TESTS)
  # Package modules for the registry's tests: a good one, one of another
  # table version, one exporting the CMIS package's symbol.
  set(xmpu_modules "")
  foreach(variant good:0x100u:_snmp_pkg_table badversion:0x200u:_snmp_pkg_table cmis:0x100u:_cmis_pkg_table)
    string(REPLACE ":" ";" parts ${variant})
    list(GET parts 0 form)
    list(GET parts 1 status)
    list(GET parts 2 symbol)
    add_library(xmpu_pkg_${form} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/pkg_module.cpp)
    target_include_directories(xmpu_pkg_${form} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_compile_definitions(xmpu_pkg_${form} PRIVATE PKG_STATUS=${status} PKG_SYMBOL=${symbol})
    set_target_properties(xmpu_pkg_${form} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/xmpu)
    list(APPEND xmpu_modules xmpu_pkg_${form})
  endforeach()

  foreach(stem oid_codec_test at_conv_test config_test registry_test at_label_test trace_test trace_print_test
               trace_dump_test)
    qz_gtest(xmp_${stem} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/${stem}.cpp LINKS libmpapi)
    target_include_directories(xmp_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(xmp_${stem} PRIVATE XMPU_MODULE_DIR="${CMAKE_BINARY_DIR}/tests/xmpu"
                               XMPU_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_dependencies(xmp_${stem} ${xmpu_modules})
  endforeach()
endif()

# The xmpcfg.dat reader on arbitrary files: the checked-in corpus and seeded
# mutations replayed in every build, and the libFuzzer target.
if(QZ_BUILD_TESTS)
  qz_corpus_replay(XmpcfgCorpusReplay PROGRAM xmpcfg_corpus_replay
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_main.cpp LINKS libmpapi
                   INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus
                   MUTATIONS 300)
endif()

if(QZ_BUILD_FUZZ)
  # The reader and the conversions it calls are instrumented for coverage.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/xmp_config.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xmp_at_oid.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/xmp_oid_codec.cpp
                              PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
  add_executable(xmpcfg_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_xmpcfg.cpp)
  target_include_directories(xmpcfg_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(xmpcfg_fuzz PRIVATE libmpapi)
  qz_fuzzer(xmpcfg_fuzz CORPUS fuzz/corpus)
endif()
