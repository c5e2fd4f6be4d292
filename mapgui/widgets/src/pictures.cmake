# Pictures: icon types, the picture cache, the GIF reader and the colour converter.
set(pictures_src ${CMAKE_CURRENT_LIST_DIR}/pictures)
mapgui_library(mapgui_pictures
  HEADERS widgets/Pictures.h widgets/GifReader.h widgets/ColorConverter.h
  SOURCES ${pictures_src}/IconType.cpp ${pictures_src}/ScaleImage.cpp
          ${pictures_src}/GifDecode.cpp ${pictures_src}/GifReader.cpp
          ${pictures_src}/PictureScale.cpp ${pictures_src}/PictureManager.cpp
          ${pictures_src}/ColorConverter.cpp
  LINKS libqz libcontainers)
