# The map drawing widget in a stand-alone harness under Xvfb.
set(mapwidget_tests ${CMAKE_CURRENT_LIST_DIR}/mapwidget)
foreach(t symbols input scroll)
  mapgui_gtest(mapgui_widgets_test_map_${t} SOURCES ${mapwidget_tests}/test_map_${t}.cpp
               REAL mapgui_widgets mapgui_pictures
               FAKES widgets/WidgetShield.h widgets/Create.h widgets/MainWin.h dialogs/MessageBoxes.h
               LINKS qzguitest libqz Xtst)
  target_include_directories(mapgui_widgets_test_map_${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                             ${mapwidget_tests})
endforeach()
