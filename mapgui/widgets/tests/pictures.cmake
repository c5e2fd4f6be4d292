# Tests of the pictures group: icon types, the GIF reader, the picture cache
# and the colour converter.
set(pictures_tests ${CMAKE_CURRENT_LIST_DIR}/pictures)
set(pictures_fakes FAKES dialogs/MessageBoxes.h)

mapgui_gtest(mapgui_pictures_test_gif_decode SOURCES ${pictures_tests}/test_gif_decode.cpp
             REAL mapgui_pictures ${pictures_fakes} LINKS libqz)
target_compile_definitions(mapgui_pictures_test_gif_decode PRIVATE MAPGUI_PICTURE_DATA="${pictures_tests}/data")

# The byte decoders over the checked-in corpora and seeded mutations of them,
# in every build; with QZ_BUILD_FUZZ also as libFuzzer targets.
foreach(decoder gif icon_type)
  string(REPLACE "_" "" short ${decoder})
  string(REGEX REPLACE "_.*" "" corpus ${decoder})
  add_executable(mapgui_${short}_corpus_replay ${pictures_tests}/replay_${decoder}.cpp ${pictures_tests}/decode_one.cpp)
  target_link_libraries(mapgui_${short}_corpus_replay PRIVATE mapgui_pictures mapgui_fake_dialogs_MessageBoxes
                        qzguitest_fakes libqz qztest)
  set_target_properties(mapgui_${short}_corpus_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(QZ_BUILD_FUZZ)
    add_executable(mapgui_${short}_fuzz ${pictures_tests}/fuzz_${decoder}.cpp ${pictures_tests}/decode_one.cpp)
    qz_fuzzer(mapgui_${short}_fuzz CORPUS ${pictures_tests}/${corpus}_corpus)
    target_link_libraries(mapgui_${short}_fuzz PRIVATE mapgui_pictures mapgui_fake_dialogs_MessageBoxes
                          qzguitest_fakes libqz)
  endif()
endforeach()
qz_corpus_replay(GifCorpusReplay PROGRAM mapgui_gif_corpus_replay CORPUS ${pictures_tests}/gif_corpus MUTATIONS 300)
qz_corpus_replay(IconTypeCorpusReplay PROGRAM mapgui_icontype_corpus_replay CORPUS ${pictures_tests}/icon_corpus
                 MUTATIONS 300)

mapgui_gtest(mapgui_pictures_test_cache SOURCES ${pictures_tests}/test_picture_cache.cpp
             REAL mapgui_pictures ${pictures_fakes} LINKS libqz qzguitest)
target_compile_definitions(mapgui_pictures_test_cache PRIVATE MAPGUI_PICTURE_DATA="${pictures_tests}/data")

# XFixes shows the cursor the server uses (its image and hot spot).
find_library(PICTURES_XFIXES Xfixes REQUIRED)
mapgui_gtest(mapgui_pictures_test_icon_type SOURCES ${pictures_tests}/test_icon_type.cpp
             REAL mapgui_pictures ${pictures_fakes} LINKS libqz qzguitest ${PICTURES_XFIXES})
target_compile_definitions(mapgui_pictures_test_icon_type PRIVATE MAPGUI_PICTURE_DATA="${pictures_tests}/data"
                           SHIPPED_SYMBOLS="${CMAKE_SOURCE_DIR}/mapgui/registration/files/symbols/C"
                           SHIPPED_BITMAPS="${CMAKE_SOURCE_DIR}/mapgui/registration/files/bitmaps/C")

mapgui_gtest(mapgui_pictures_test_color_converter SOURCES ${pictures_tests}/test_color_converter.cpp
             REAL mapgui_pictures ${pictures_fakes} LINKS libqz qzguitest)
target_compile_definitions(mapgui_pictures_test_color_converter PRIVATE MAPGUI_PICTURE_DATA="${pictures_tests}/data")
