# Tests of the program entry, the staged start-up and the pause handling: the
# start-up's own code with the fakes of every other header it calls, the real
# object database where a step opens it.
set(start_tests ${CMAKE_CURRENT_LIST_DIR}/start)
file(GLOB start_model_headers RELATIVE ${CMAKE_CURRENT_LIST_DIR}/.. CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../*.h)
set(start_fakes)
foreach(h ${start_model_headers})
  if(NOT h MATCHES "^(Startup|Pause|Globals)\\.h$")
    list(APPEND start_fakes model/${h})
  endif()
endforeach()
list(APPEND start_fakes appmgr classes registration dialogs widgets)
foreach(t options pause startup)
  mapgui_gtest(mapgui_model_test_start_${t} SOURCES ${start_tests}/test_${t}.cpp
               REAL mapgui_model_start FAKES ${start_fakes}
               LINKS libqzw libqz libhostutil libzrsec libcontainers)
endforeach()
