# The event senders of App and the delivery of events to an application's
# connections. App.h is declared by the registry's records; this library
# holds only its event members, so it names no header of its own.
set(events_dir ${CMAKE_CURRENT_LIST_DIR}/events)
mapgui_library(mapgui_appmgr_events
               SOURCES ${events_dir}/EventInterest.cpp ${events_dir}/EventDelivery.cpp ${events_dir}/EventSenders.cpp)
target_include_directories(mapgui_appmgr_events PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libqzw,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_events)
