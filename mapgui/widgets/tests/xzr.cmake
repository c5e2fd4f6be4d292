# Tests of the own widgets and the box's child exposure handler. The picture
# cache and the widget shield are their fakes until they land.
set(xzr_tests ${CMAKE_CURRENT_LIST_DIR}/xzr)
foreach(t xzr_form xzr_drag xzr_picture xzr_box xzr_util xzr_dropsites box_expose)
  mapgui_gtest(mapgui_widgets_test_${t} SOURCES ${xzr_tests}/test_${t}.cpp
               REAL mapgui_xzr mapgui_fwbase FAKES widgets/Pictures.h widgets/WidgetShield.h
               LINKS qzguitest libcontainers)
  target_compile_definitions(mapgui_widgets_test_${t} PRIVATE XZR_TEST_DATA="${xzr_tests}/data")
endforeach()

# The same widgets on the real picture cache and widget shield.
mapgui_gtest(mapgui_widgets_test_xzr_real SOURCES ${xzr_tests}/test_xzr_real.cpp
             REAL mapgui_xzr mapgui_fwbase mapgui_pictures mapgui_toolkit mapgui_signals FAKES dialogs/MessageBoxes.h
             LINKS qzguitest libqzw libqz libcontainers)
target_compile_definitions(mapgui_widgets_test_xzr_real PRIVATE XZR_TEST_DATA="${xzr_tests}/data"
                           XZR_PICTURE_DATA="${CMAKE_CURRENT_LIST_DIR}/pictures/data")
