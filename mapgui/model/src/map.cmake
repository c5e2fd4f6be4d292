# The map and its operations.
mapgui_library(mapgui_model_map
               HEADERS model/Map.h
               SOURCES src/map/Map.cpp src/map/MapBatch.cpp src/map/MapEvents.cpp src/map/MapObjects.cpp
                       src/map/MapSubmaps.cpp src/map/MapSymbols.cpp src/map/MetaConn.cpp src/map/AppConfig.cpp
               LINKS libqzw libqz libhostutil)
