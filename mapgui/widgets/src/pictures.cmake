# Pictures: icon types, the picture cache, the GIF reader and the colour converter.
set(pictures_src ${CMAKE_CURRENT_LIST_DIR}/pictures)
mapgui_library(mapgui_pictures
  SOURCES ${pictures_src}/IconType.cpp ${pictures_src}/ScaleImage.cpp
  LINKS libqz)
