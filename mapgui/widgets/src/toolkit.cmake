# The shared GUI library: creation layer, menus, shield, dialogs, help,
# product information; the signal set-up without X.
mapgui_library(mapgui_signals)
mapgui_library(mapgui_toolkit LINKS mapgui_signals mapgui_fwbase)
