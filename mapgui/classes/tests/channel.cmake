# The embedding channel and its peer, the test application.
include(${CMAKE_CURRENT_LIST_DIR}/applpeer/applpeer.cmake)

set(channel_tests ${CMAKE_CURRENT_LIST_DIR}/channel)
# The test application on its own, against a bare receiver in the test.
mapgui_gtest(mapgui_classes_test_channel_peer SOURCES ${channel_tests}/test_peer.cpp
             LINKS qzw_applpeer qzguitest)
add_dependencies(mapgui_classes_test_channel_peer qzw_test_appl)

# The channel itself: its own code and the real catalogue; nothing else of the
# framework is needed.
foreach(t queue dispatch)
  mapgui_gtest(mapgui_classes_test_channel_${t}
               SOURCES ${channel_tests}/ChannelFixture.cpp ${channel_tests}/test_${t}.cpp
               REAL mapgui_classes_channel mapgui_fwbase
               LINKS qzw_applpeer qzguitest libqz)
  add_dependencies(mapgui_classes_test_channel_${t} qzw_test_appl)
endforeach()

# The channel inside the real display shell with the real application shell
# (and every window group the display shell builds at start-up); the desks,
# tools and subsystems above stay fakes. Built only once all of them exist.
set(channel_embedding_libs mapgui_classes_display mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin
    mapgui_classes_control mapgui_classes_viewarea mapgui_classes_viewnode mapgui_classes_scrolledbox
    mapgui_classes_boxes mapgui_classes_tree mapgui_classes_drag mapgui_classes_applshell)
set(channel_embedding_all TRUE)
foreach(lib ${channel_embedding_libs})
  if(NOT TARGET ${lib})
    set(channel_embedding_all FALSE)
  endif()
endforeach()
if(channel_embedding_all)
  set(channel_display_tests ${CMAKE_CURRENT_LIST_DIR}/display)
  set(channel_embedding_real mapgui_classes_channel ${channel_embedding_libs} mapgui_classes mapgui_fwbase mapgui_model
      mapgui_model_xbase mapgui_toolkit mapgui_signals mapgui_xzr mapgui_pictures mapgui_widgets mapgui_submapwin
      mapgui_graphlayout)
  mapgui_fakes_except(channel_embedding_fakes REAL ${channel_embedding_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_classes_test_channel_embedding
               SOURCES ${channel_display_tests}/DisplayFixture.cpp ${channel_tests}/test_embedding.cpp
               REAL ${channel_embedding_real} FAKES ${channel_embedding_fakes}
               LINKS qzw_applpeer qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst)
  add_dependencies(mapgui_classes_test_channel_embedding qzw_test_appl)
  target_compile_definitions(mapgui_classes_test_channel_embedding PRIVATE DISPLAY_TEST_DIR="${channel_display_tests}")
endif()
