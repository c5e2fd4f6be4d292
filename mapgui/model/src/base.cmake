# Core helpers, the application base object, exit helpers, symbol classes and types.
mapgui_library(mapgui_model HEADERS model/Helpers.h model/HashList.h SOURCES src/Helpers.cpp src/HashList.cpp)
