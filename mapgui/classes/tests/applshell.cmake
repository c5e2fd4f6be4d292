# The application shell on a private X server with the test application as
# its peer: the shell's own code over the real window
# framework of the display shell, shells and main windows, the real widgets
# and model helpers, the program's own application server and registry; the
# desk, the desk's strips, the channel, the tools, the menus and the dialogs
# are recording fakes (the desk is scripted to have the widgets a real one
# has, and its calls are read from the call log).
set(applshell_tests ${CMAKE_CURRENT_LIST_DIR}/applshell)
get_property(applshell_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_FIRST_LIBS)
set(applshell_real mapgui_classes_applshell ${applshell_framework} mapgui_classes mapgui_fwbase mapgui_model
    mapgui_model_xbase mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures mapgui_widgets mapgui_submapwin
    mapgui_graphlayout)
list(REMOVE_DUPLICATES applshell_real)
set(applshell_all TRUE)
foreach(lib mapgui_classes_display mapgui_classes_shell mapgui_classes_mainwin mapgui_classes_linked)
  if(NOT lib IN_LIST applshell_framework)
    set(applshell_all FALSE)
  endif()
endforeach()
if(applshell_all AND TARGET qzw_applpeer)
  # The application server and the registry are the program's own.
  get_property(applshell_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
  list(APPEND applshell_real ${applshell_real_appreg})
  mapgui_fakes_except(applshell_fakes REAL ${applshell_real} DIRS ${MAPGUI_DIRS})
  foreach(t creation changes events placement ending)
    mapgui_gtest(mapgui_classes_test_applshell_${t}
                 SOURCES ${applshell_tests}/ApplStage.cpp ${applshell_tests}/test_${t}.cpp
                 REAL ${applshell_real} FAKES ${applshell_fakes}
                 LINKS qzw_applpeer qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
    add_dependencies(mapgui_classes_test_applshell_${t} qzw_test_appl)
    target_compile_definitions(mapgui_classes_test_applshell_${t} PRIVATE APPLSHELL_TEST_DIR="${applshell_tests}")
  endforeach()
endif()

# The readers of what applications hand over, over the checked-in corpora and
# seeded mutations of them, in every build; with QZ_BUILD_FUZZ also as
# libFuzzer targets.
foreach(reader queue icon)
  qz_corpus_replay(mapgui_classes_test_applshell_${reader}_corpus_replay
                   PROGRAM mapgui_appl${reader}_corpus_replay
                   SOURCES ${applshell_tests}/fuzz/replay_${reader}.cpp ${applshell_tests}/fuzz/read_one.cpp ${MAPGUI_ROOT}/classes/src/ApplResources.cpp
                   LINKS mapgui_model mapgui_fake_model_Exit qzguitest_fakes mapgui_includes libcontainers
                   INCLUDES ${MAPGUI_ROOT}/classes/src CORPUS ${applshell_tests}/fuzz/${reader}_corpus
                   MUTATIONS 300)
  if(QZ_BUILD_FUZZ)
    add_executable(mapgui_appl${reader}_fuzz ${applshell_tests}/fuzz/fuzz_${reader}.cpp
                   ${applshell_tests}/fuzz/read_one.cpp ${MAPGUI_ROOT}/classes/src/ApplResources.cpp)
    target_include_directories(mapgui_appl${reader}_fuzz PRIVATE ${MAPGUI_ROOT}/classes/src)
    qz_fuzzer(mapgui_appl${reader}_fuzz CORPUS ${applshell_tests}/fuzz/${reader}_corpus)
    target_link_libraries(mapgui_appl${reader}_fuzz PRIVATE mapgui_model mapgui_fake_model_Exit qzguitest_fakes mapgui_includes libcontainers)
  endif()
endforeach()
