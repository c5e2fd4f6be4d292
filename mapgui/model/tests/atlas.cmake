# Tests of the atlas, the map registry and the default-map database, with the
# real object database and map database; the maps and the field cache are
# fakes. The atlas's own test scripts the application manager's fake and
# reads what the applications are sent; the others link the program's own
# application server and registry.
set(atlas_tests ${CMAKE_CURRENT_LIST_DIR}/atlas)
set(atlas_fakes model/Exit.h model/ActiveMap.h model/Map.h model/Field.h model/Containers.h
    appmgr/AppManager.h registration/App.h classes)
mapgui_gtest(mapgui_model_test_atlas SOURCES ${atlas_tests}/test_atlas.cpp
             REAL mapgui_model_atlas mapgui_model mapgui_mapdb FAKES ${atlas_fakes}
             LINKS libqzw libqz libhostutil libzrot)
get_property(atlas_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(atlas_server_real mapgui_model_atlas mapgui_model mapgui_mapdb ${atlas_appreg})
mapgui_fakes_except(atlas_server_fakes REAL ${atlas_server_real} DIRS ${MAPGUI_DIRS})
foreach(t registry default_map)
  mapgui_gtest(mapgui_model_test_${t} SOURCES ${atlas_tests}/test_${t}.cpp
               REAL ${atlas_server_real} FAKES ${atlas_server_fakes}
               LINKS libqzw libqz libhostutil libzrot)
endforeach()

# The readers of the default-map record and of the map registry's entries
# over the checked-in corpus and seeded mutations of it, in every build
# (isolated: the registry's edits end in the object database's error log);
# with QZ_BUILD_FUZZ also as a libFuzzer target. Real and faked as the
# atlas's own test.
set(atlas_fuzz ${atlas_tests}/fuzz)
set(atlas_fuzz_links mapgui_model_atlas mapgui_model mapgui_mapdb mapgui_includes qzguitest_fakes
    libqzw libqz libhostutil libzrot)
foreach(f ${atlas_fakes})
  if(f MATCHES "^([a-z]+)/([A-Za-z0-9_]+)\\.h$")
    list(APPEND atlas_fuzz_links mapgui_fake_${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
  else()
    get_property(objs GLOBAL PROPERTY MAPGUI_FAKE_OBJECTS_${f})
    list(APPEND atlas_fuzz_links ${objs})
  endif()
endforeach()
qz_corpus_replay(MapRegistryCorpusReplay PROGRAM mapgui_atlas_registry_replay
                 SOURCES ${atlas_fuzz}/replay_main.cpp ${atlas_fuzz}/registry_one.cpp
                 LINKS ${atlas_fuzz_links} CORPUS ${atlas_fuzz}/corpus MUTATIONS 300 ISOLATED)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_atlas_registry_fuzz ${atlas_fuzz}/fuzz_registry.cpp ${atlas_fuzz}/registry_one.cpp)
  qz_fuzzer(mapgui_atlas_registry_fuzz CORPUS ${atlas_fuzz}/corpus XDR)
  target_link_libraries(mapgui_atlas_registry_fuzz PRIVATE ${atlas_fuzz_links})
endif()
