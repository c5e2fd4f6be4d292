# The embedding channel: the client messages, the queue and the environment
# through which started applications hand their windows over.
mapgui_library(mapgui_classes_channel
               HEADERS classes/Communicator.h
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/Communicator.cpp
               LINKS mapgui_fwbase)
set_property(GLOBAL APPEND PROPERTY MAPGUI_FRAMEWORK_LIBS mapgui_classes_channel)
