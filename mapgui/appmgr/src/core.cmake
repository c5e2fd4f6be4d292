# The application manager's core: connections, dispatch, commands and their
# restarts, the action environment, signals, selection rules and the capped
# output to applications.
set(core_src ${CMAKE_CURRENT_LIST_DIR}/core)
mapgui_library(mapgui_appmgr_core
               HEADERS appmgr/AppManager.h appmgr/CmdInstance.h appmgr/Command.h appmgr/Dispatcher.h
                       appmgr/ActionEnv.h appmgr/ChildSignals.h appmgr/Rules.h appmgr/Events.h
               SOURCES ${core_src}/AppManager.cpp ${core_src}/CmdInstance.cpp ${core_src}/Command.cpp
                       ${core_src}/Restarts.cpp ${core_src}/HeldPort.cpp ${core_src}/AppWatch.cpp ${core_src}/ActionEnv.cpp ${core_src}/ChildSignals.cpp ${core_src}/SessionEnd.cpp
                       ${core_src}/Dispatcher.cpp ${core_src}/Interest.cpp ${core_src}/Rules.cpp
                       ${core_src}/ConnectionOutput.cpp
                       ${core_src}/InputBuffer.cpp ${core_src}/ConnectionInput.cpp
               LINKS libqzw libqz libhostutil libzrotwire qzsufline)
target_include_directories(mapgui_appmgr_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_core)
