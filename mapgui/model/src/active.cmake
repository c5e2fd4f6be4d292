# Active maps, snapshots, fields and the field cache, and the members of the
# model's typed containers that need the element classes.
mapgui_library(mapgui_model_active
               HEADERS model/Containers.h model/Field.h
               SOURCES src/active/Containers.cpp src/active/Field.cpp src/active/FieldCache.cpp
               LINKS libqzw libqz libhostutil libcontainers)
