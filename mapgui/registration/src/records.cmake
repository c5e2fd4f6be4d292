# The registry's records: the function table and its dispatcher, applications,
# actions and enrolments, and the menu and tool model. App's event senders
# are coded with the application server's events.
set(records_src ${CMAKE_CURRENT_LIST_DIR}/records)
mapgui_library(mapgui_registration_records
               HEADERS registration/MenuFunctions.h registration/App.h registration/Action.h
                       registration/Enrollment.h registration/Menu.h registration/MenuItem.h
                       registration/ToolItem.h
               SOURCES ${records_src}/Functions.cpp ${records_src}/DoMenuFunction.cpp
                       ${records_src}/App.cpp ${records_src}/AppConfig.cpp ${records_src}/AppEnroll.cpp
                       ${records_src}/Action.cpp ${records_src}/ActionInvoke.cpp
                       ${records_src}/PendingActions.cpp ${records_src}/NameFieldRules.cpp
                       ${records_src}/SecurityLevel.cpp ${records_src}/SessionCheck.cpp
                       ${records_src}/Enrollment.cpp ${records_src}/Menu.cpp
                       ${records_src}/MenuItem.cpp ${records_src}/MenuItemState.cpp
                       ${records_src}/ToolItem.cpp
               LINKS libqzw libqz libzrsec libcontainers)
# The action message leaves through the connection code's capped output.
target_include_directories(mapgui_registration_records PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../appmgr/src)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_records)
