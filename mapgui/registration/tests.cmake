set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_registration_test_callback_args SOURCES ${dir}/test_callback_args.cpp REAL mapgui_registration)
mapgui_gtest(mapgui_registration_test_xtimer SOURCES ${dir}/test_xtimer.cpp REAL mapgui_registration)
