# The atlas, the map registry and the default-map database.
mapgui_library(mapgui_model_atlas)
