# The second half of the framework on each other's real code: application
# shells, desks with their column and park, the tool palette with its tools
# and the embedding channel, inside the real display shell and main windows,
# with the test application as the peer, and the program's own application
# server and registry. Only the menus and tools and the dialogs stay
# recording fakes. Built only where every window group exists.
set(together_tests ${CMAKE_CURRENT_LIST_DIR}/together)
get_property(together_groups GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
set(together_all TRUE)
foreach(lib mapgui_classes_display mapgui_classes_channel mapgui_classes_applshell mapgui_classes_desk
            mapgui_classes_applboxes mapgui_classes_tools)
  if(NOT TARGET ${lib} OR NOT lib IN_LIST together_groups)
    set(together_all FALSE)
  endif()
endforeach()
if(together_all AND TARGET qzw_applpeer)
  set(together_real ${mapgui_real})
  list(REMOVE_DUPLICATES together_real)
  mapgui_fakes_except(together_fakes REAL ${together_real} DIRS ${MAPGUI_DIRS})
  foreach(t registry desks tools)
    if(EXISTS ${together_tests}/test_${t}.cpp)
      mapgui_gtest(mapgui_classes_test_together_${t}
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/applshell/ApplStage.cpp ${together_tests}/test_${t}.cpp
                   REAL ${together_real} FAKES ${together_fakes}
                   LINKS qzw_applpeer qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst
                         ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X Threads::Threads)
      add_dependencies(mapgui_classes_test_together_${t} qzw_test_appl)
      target_include_directories(mapgui_classes_test_together_${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/applshell)
      target_compile_definitions(mapgui_classes_test_together_${t} PRIVATE
                                 APPLSHELL_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}/applshell"
                                 TOGETHER_TEST_DIR="${together_tests}")
    endif()
  endforeach()
endif()
