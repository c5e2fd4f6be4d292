# The map and its operations.
mapgui_library(mapgui_model_map)
