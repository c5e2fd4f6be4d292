# The own Xt widgets and the toolkit convenience calls.
mapgui_library(mapgui_xzr)
