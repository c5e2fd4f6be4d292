# Program entry, staged start-up, pause and process-manager input.
mapgui_library(mapgui_model_start)
