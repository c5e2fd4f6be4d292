# The map drawing widget and its two creators.
set(mapwidget_src ${CMAKE_CURRENT_LIST_DIR}/mapwidget)
mapgui_library(mapgui_widgets
  HEADERS widgets/Qzmap.h
  SOURCES ${mapwidget_src}/Qzmap.cpp ${mapwidget_src}/Drawing.cpp ${mapwidget_src}/IconSymbol.cpp ${mapwidget_src}/IconIndex.cpp
          ${mapwidget_src}/ConnSymbol.cpp ${mapwidget_src}/Lifecycle.cpp ${mapwidget_src}/Input.cpp
          ${mapwidget_src}/Scrolling.cpp ${mapwidget_src}/MapCreate.cpp ${mapwidget_src}/IconTypes.cpp
          ${mapwidget_src}/ResourceNames.cpp
  LINKS libqz)
target_include_directories(mapgui_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR})
