# The own Xt widgets and the toolkit convenience calls.
set(xzr_src ${CMAKE_CURRENT_LIST_DIR}/xzr)
mapgui_library(mapgui_xzr
               HEADERS widgets/XzrForm.h widgets/XzrDrag.h widgets/XzrPicture.h widgets/XzrBox.h widgets/XzrUtil.h
               SOURCES ${xzr_src}/XzrForm.cpp ${xzr_src}/XzrDrag.cpp ${xzr_src}/XzrPicture.cpp ${xzr_src}/XzrBox.cpp
                       ${xzr_src}/XzrUtil.cpp ${xzr_src}/XzrDropSites.cpp)
