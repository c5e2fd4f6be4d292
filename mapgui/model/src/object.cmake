# Map objects with their field caches, status, management and
# acknowledgement, and the selection, highlight and clipboard of a map.
mapgui_library(mapgui_model_object
               HEADERS model/MapObject.h model/Selection.h model/Clipboard.h
               SOURCES src/object/MapObject.cpp src/object/FieldValues.cpp src/object/Status.cpp
                       src/object/Selection.cpp src/object/Clipboard.cpp
               LINKS libqzw libqz libhostutil)
