# Fields and the field cache, and the members of the model's typed containers
# that need the element classes.
mapgui_library(mapgui_model_active
               HEADERS model/Containers.h model/Field.h
               SOURCES src/active/Containers.cpp src/active/Field.cpp src/active/FieldCache.cpp
               LINKS libqzw libqz libhostutil libcontainers)
# The read-write map and its snapshots: a library of their own, so that code
# linking the containers does not pull in the maps' neighbours.
mapgui_library(mapgui_model_activemap
               HEADERS model/ActiveMap.h model/Snapshot.h
               SOURCES src/active/ActiveMap.cpp src/active/Snapshot.cpp
               LINKS libqzw libqz libhostutil)
