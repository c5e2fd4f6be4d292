# The registration language: the generated scanner and grammar (name prefix
# zrreg, apart from every other generated parser of the program), the parse
# state, the messages and the meaning of every construct.
find_package(BISON 3.0 REQUIRED)
find_package(FLEX REQUIRED)
set(regparse_src ${CMAKE_CURRENT_LIST_DIR}/parse)
set(regparse_gen ${CMAKE_CURRENT_BINARY_DIR}/regparse)
file(MAKE_DIRECTORY ${regparse_gen})
bison_target(zrregGrammar ${regparse_src}/grammar.y ${regparse_gen}/grammar.cpp
             DEFINES_FILE ${regparse_gen}/grammar.hpp)
flex_target(zrregScanner ${regparse_src}/lex.l ${regparse_gen}/lex.cpp)
add_flex_bison_dependency(zrregScanner zrregGrammar)
# Generated code only: its unused helpers and sign comparisons are not ours.
set_source_files_properties(${BISON_zrregGrammar_OUTPUTS} ${FLEX_zrregScanner_OUTPUTS}
  PROPERTIES COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter;-Wno-free-nonheap-object")
mapgui_library(mapgui_registration_parse
  HEADERS registration/Parser.h registration/Symtab.h registration/MetaSymbols.h
  SOURCES ${regparse_src}/Symtab.cpp ${regparse_src}/ParserErr.cpp ${regparse_src}/Parser.cpp
          ${regparse_src}/MetaSymbols.cpp ${regparse_src}/AppRegister.cpp ${regparse_src}/AppAction.cpp
          ${regparse_src}/AppClass.cpp ${regparse_src}/AppField.cpp
          ${BISON_zrregGrammar_OUTPUTS} ${FLEX_zrregScanner_OUTPUTS}
  LINKS libqzw libcontainers libhostutil libqz)
target_include_directories(mapgui_registration_parse PRIVATE ${regparse_src} ${regparse_gen})
set(MAPGUI_REGPARSE_INCLUDES ${regparse_src} ${regparse_gen} CACHE INTERNAL "parse sources and generated headers")
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_parse)
