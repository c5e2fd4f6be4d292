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

# The channel inside the real display shell with the real application shells
# and desks (and every window group the display shell builds); only the
# subsystems above the framework stay fakes. Built only once all of them exist.
get_property(channel_embedding_groups GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
set(channel_embedding_all TRUE)
foreach(lib mapgui_classes_display mapgui_classes_channel mapgui_classes_applshell mapgui_classes_desk)
  if(NOT TARGET ${lib} OR NOT lib IN_LIST channel_embedding_groups)
    set(channel_embedding_all FALSE)
  endif()
endforeach()
if(channel_embedding_all)
  set(channel_display_tests ${CMAKE_CURRENT_LIST_DIR}/display)
  set(channel_embedding_real ${mapgui_real})
  list(REMOVE_DUPLICATES channel_embedding_real)
  mapgui_fakes_except(channel_embedding_fakes REAL ${channel_embedding_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_classes_test_channel_embedding
               SOURCES ${channel_display_tests}/DisplayFixture.cpp ${channel_tests}/test_embedding.cpp
               REAL ${channel_embedding_real} FAKES ${channel_embedding_fakes}
               LINKS qzw_applpeer qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst
                     ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X Threads::Threads)
  add_dependencies(mapgui_classes_test_channel_embedding qzw_test_appl)
  target_compile_definitions(mapgui_classes_test_channel_embedding PRIVATE DISPLAY_TEST_DIR="${channel_display_tests}")
endif()
