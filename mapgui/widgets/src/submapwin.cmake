# The submap window, its callbacks and the root-button highlight.
mapgui_library(mapgui_submapwin)
