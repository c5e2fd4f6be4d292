# Program entry, staged start-up, pause and process-manager input.
set(start_src ${CMAKE_CURRENT_LIST_DIR}/start)
mapgui_library(mapgui_model_start
               HEADERS model/Startup.h model/Pause.h model/Globals.h
               SOURCES ${start_src}/Globals.cpp ${start_src}/StartText.cpp ${start_src}/Options.cpp
                       ${start_src}/Explore.cpp ${start_src}/MapName.cpp ${start_src}/Handlers.cpp
                       ${start_src}/Pause.cpp ${start_src}/Startup.cpp ${start_src}/MapCopy.cpp
                       ${start_src}/Security.cpp ${start_src}/NoDisplay.cpp
               LINKS libqzw libqz libhostutil libzrsec)
target_include_directories(mapgui_model_start PRIVATE ${CMAKE_CURRENT_LIST_DIR})
