# The atlas, the map registry and the default-map database.
mapgui_library(mapgui_model_atlas
               HEADERS model/Atlas.h model/MapRegistry.h model/DefaultMap.h
               SOURCES src/atlas/Atlas.cpp src/atlas/MapRegistry.cpp src/atlas/DefaultMap.cpp
               LINKS libqzw libqz libhostutil libzrot)
