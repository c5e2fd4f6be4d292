# Active maps, snapshots, fields and the field cache.
mapgui_library(mapgui_model_active)
