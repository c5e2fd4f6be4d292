# Loading the registration directories into the registry, the started
# application's record with its walks, and the writer of registration files.
# The registry loaders are members of the application manager: they sit in a
# library of their own that lands together with the manager's code.
set(loading_src ${CMAKE_CURRENT_LIST_DIR}/loading)
mapgui_library(mapgui_registration_loading
               HEADERS registration/AppInfo.h registration/RegFiles.h
               SOURCES ${loading_src}/RegWriter.cpp ${loading_src}/RegSave.cpp ${loading_src}/RegDirectory.cpp
                       ${loading_src}/AppInfo.cpp
                       ${loading_src}/AppInfoCursors.cpp
               LINKS libqzw libcontainers)
mapgui_library(mapgui_registration_loaders
               SOURCES ${loading_src}/RegFileList.cpp ${loading_src}/SymbolLoader.cpp ${loading_src}/AppLoader.cpp
                       ${loading_src}/BuiltinApps.cpp ${loading_src}/TrueRule.cpp
               LINKS libqzw libcontainers libhostutil)
foreach(t mapgui_registration_loading mapgui_registration_loaders)
  target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
                             $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                             $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()

# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_loading mapgui_registration_loaders)
