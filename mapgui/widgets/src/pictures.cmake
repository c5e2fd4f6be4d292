# Pictures: icon types, the picture cache, the GIF reader and the colour converter.
mapgui_library(mapgui_pictures)
