# Icon and connection symbols: positions, drags and drawing of icons; the
# ends, drawing and meta-connection side of connections.
mapgui_library(mapgui_model_iconconn
               HEADERS model/IconSymbol.h model/ConnSymbol.h
               SOURCES src/iconconn/IconSymbol.cpp src/iconconn/ConnSymbol.cpp
               LINKS libqzw libqz libhostutil)
