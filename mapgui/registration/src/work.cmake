# The registration work area: the lock of a registration update, the work
# copies of the merged menus on which changes are tried, the changes, the
# save and the drop of an update.
set(work_src ${CMAKE_CURRENT_LIST_DIR}/work)
mapgui_library(mapgui_registration_work
               HEADERS registration/RegWork.h
               SOURCES ${work_src}/RegWork.cpp ${work_src}/RegWorkNames.cpp ${work_src}/RegWorkCopies.cpp
                       ${work_src}/RegWorkChanges.cpp ${work_src}/RegWorkCommit.cpp ${work_src}/RegWorkDiscard.cpp
                       ${work_src}/WorkSides.cpp ${work_src}/RegFileGuard.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_registration_work PRIVATE ${work_src})
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_work)
