# Map symbols: construction, storage and descriptions, their attributes,
# status, removal and hiding, and the default action with the pending
# user-submap queries.
mapgui_library(mapgui_model_symbol
               HEADERS model/MapSymbol.h
               SOURCES src/symbol/MapSymbol.cpp src/symbol/SymbolAttributes.cpp src/symbol/SymbolStatus.cpp
                       src/symbol/SymbolRemoval.cpp src/symbol/DefaultAction.cpp
               LINKS libqzw libqz libhostutil)
