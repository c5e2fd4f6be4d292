# The shared GUI library: creation layer, menus, shield, dialogs, help,
# product information; the signal set-up without X.
mapgui_library(mapgui_signals HEADERS widgets/Signals.h SOURCES src/toolkit/Signals.cpp)
mapgui_library(mapgui_toolkit
               HEADERS widgets/Create.h widgets/Menus.h widgets/WidgetShield.h widgets/Dialogs.h widgets/Help.h
                       widgets/ProductInfo.h
               SOURCES src/toolkit/WidgetShield.cpp src/toolkit/Create.cpp src/toolkit/Menus.cpp
                       src/toolkit/Dialogs.cpp src/toolkit/UtilCatalog.cpp src/toolkit/Help.cpp
                       src/toolkit/ProductInfo.cpp
               LINKS mapgui_signals mapgui_fwbase libqzw)
# The product window names the station's release from the build.
set_source_files_properties(src/toolkit/ProductInfo.cpp PROPERTIES
                            COMPILE_DEFINITIONS "QZ_STATION_VERSION=\"${PROJECT_VERSION}\"")
# Linked into each X program itself, ahead of the toolkit: the editres
# requests that the Motif library fetches and keeps are freed.
add_library(mapgui_editres OBJECT src/toolkit/EditresRequests.cpp)
target_link_libraries(mapgui_editres PUBLIC mapgui_includes ${CMAKE_DL_LIBS})
