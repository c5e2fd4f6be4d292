# Tests of the shared GUI library (included after the fakes exist).
set(dir ${CMAKE_CURRENT_LIST_DIR}/toolkit)
mapgui_gtest(mapgui_toolkit_test_signals SOURCES ${dir}/test_signals.cpp REAL mapgui_signals)
foreach(t creation shield dialogs help product_info)
  if(EXISTS ${dir}/test_${t}.cpp)
    mapgui_gtest(mapgui_toolkit_test_${t} SOURCES ${dir}/test_${t}.cpp
                 REAL mapgui_toolkit mapgui_signals mapgui_fwbase LINKS qzguitest libqzw)
    target_compile_definitions(mapgui_toolkit_test_${t} PRIVATE TOOLKIT_TEST_DIR="${dir}"
                               TOOLKIT_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
                               QZ_STATION_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

# The help map reader over its corpus and seeded mutations, in every build;
# with QZ_BUILD_FUZZ also as a libFuzzer target.
qz_corpus_replay(mapgui_toolkit_helpmap_corpus_replay PROGRAM mapgui_toolkit_helpmap_replay
                 SOURCES ${dir}/helpmap_replay.cpp ${dir}/helpmap_one.cpp
                 LINKS mapgui_toolkit mapgui_signals mapgui_fwbase libqzw CORPUS ${dir}/helpmap_corpus
                 MUTATIONS 200)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_toolkit_helpmap_fuzz ${dir}/fuzz_helpmap.cpp ${dir}/helpmap_one.cpp)
  qz_fuzzer(mapgui_toolkit_helpmap_fuzz CORPUS ${dir}/helpmap_corpus)
  target_link_libraries(mapgui_toolkit_helpmap_fuzz PRIVATE mapgui_toolkit mapgui_signals mapgui_fwbase libqzw)
endif()
