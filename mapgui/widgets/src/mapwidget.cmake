# The map drawing widget and its two creators.
mapgui_library(mapgui_widgets)
