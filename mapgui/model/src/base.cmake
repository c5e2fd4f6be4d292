# Core helpers, the symbol registry, and the application base object with the
# exit helpers. Kept in three object libraries so that code linking only the
# helpers does not pull in the symbol registry's or the exit's neighbours.
mapgui_library(mapgui_model HEADERS model/Helpers.h model/HashList.h SOURCES src/Helpers.cpp src/HashList.cpp)
mapgui_library(mapgui_model_symbols HEADERS model/SymbolClass.h model/SymbolType.h
               SOURCES src/base/SymbolClass.cpp src/base/SymbolType.cpp)
mapgui_library(mapgui_model_xbase HEADERS model/Xbase.h model/Xwin.h model/Exit.h
               SOURCES src/base/Xbase.cpp src/base/Xwin.cpp src/base/Exit.cpp src/base/Login.cpp LINKS libzrsec libqz libhostutil)
