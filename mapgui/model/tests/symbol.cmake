# Map symbols over the real map, map database and object database. Symbol
# kinds are the tests' own (the icon and connection classes are faked here);
# map objects, submaps and the applications are fakes that a stand-in
# (symbol/SymbolWorld.h, on map/MapModel.h) drives the way their classes
# behave. The default action runs its nested event loop on a real X server
# with the real timer list.
set(symbol_tests ${CMAKE_CURRENT_LIST_DIR}/symbol)
set(symbol_real mapgui_model_symbol mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
    mapgui_model_symbols mapgui_mapdb mapgui_layout mapgui_graphlayout)
set(symbol_gui_real ${symbol_real} mapgui_registration mapgui_toolkit mapgui_signals mapgui_fwbase)
# Every other header of the program is its fake.
function(symbol_fakes out)
  set(real_headers)
  foreach(r ${ARGN})
    get_target_property(hs ${r} MAPGUI_HEADERS)
    if(hs)
      list(APPEND real_headers ${hs})
    endif()
  endforeach()
  set(fakes)
  foreach(d ${MAPGUI_DIRS})
    file(GLOB hs RELATIVE ${MAPGUI_ROOT} CONFIGURE_DEPENDS ${MAPGUI_ROOT}/${d}/*.h)
    foreach(h ${hs})
      if(NOT h IN_LIST real_headers)
        list(APPEND fakes ${h})
      endif()
    endforeach()
  endforeach()
  set(${out} ${fakes} PARENT_SCOPE)
endfunction()
symbol_fakes(symbol_fakes_list ${symbol_real})
mapgui_gtest(mapgui_model_test_symbols SOURCES ${symbol_tests}/test_symbols.cpp
             REAL ${symbol_real} FAKES ${symbol_fakes_list}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
symbol_fakes(symbol_gui_fakes_list ${symbol_gui_real})
mapgui_gtest(mapgui_model_test_default_action SOURCES ${symbol_tests}/test_default_action.cpp
             REAL ${symbol_gui_real} FAKES ${symbol_gui_fakes_list}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest qzguitest)
