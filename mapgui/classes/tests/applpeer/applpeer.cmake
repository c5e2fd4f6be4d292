# The test application that plays a map application in the framework's tests,
# and the driver that tests start it with.
# The tests read its widget tree over editres as they read the program's, so
# it frees the requests Motif keeps as every X program of the station does.
add_executable(qzw_test_appl ${CMAKE_CURRENT_LIST_DIR}/qzw_test_appl.cpp)
target_link_libraries(qzw_test_appl PRIVATE libxzrshell mapgui_editres ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X)
set_target_properties(qzw_test_appl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

add_library(qzw_applpeer STATIC ${CMAKE_CURRENT_LIST_DIR}/ApplPeer.cpp)
target_include_directories(qzw_applpeer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qzw_applpeer PUBLIC PkgConfig::MAPGUI_X)
target_compile_definitions(qzw_applpeer PUBLIC QZW_TEST_APPL="$<TARGET_FILE:qzw_test_appl>")
add_dependencies(qzw_applpeer qzw_test_appl)
