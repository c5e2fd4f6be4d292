# The submap window, its callbacks and the root-button highlight.
set(submapwin_src ${CMAKE_CURRENT_LIST_DIR})
mapgui_library(mapgui_submapwin
  HEADERS widgets/MainWin.h widgets/SubmapWin.h widgets/SubmapCallbacks.h widgets/RootButtons.h
  SOURCES ${submapwin_src}/submapwin/MainWin.cpp ${submapwin_src}/submapwin/SubmapWin.cpp
          ${submapwin_src}/submapwin/SubmapCallbacks.cpp ${submapwin_src}/submapwin/RootButtons.cpp
          ${submapwin_src}/submapwin/Background.cpp
  LINKS libqz libcontainers)
target_include_directories(mapgui_submapwin PRIVATE ${submapwin_src})
