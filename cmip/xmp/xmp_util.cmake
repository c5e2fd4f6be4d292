# The identifier codec, the configuration reader and package registry, the
# at_ conversions and the trace facility of libmpapi, and their tests.
set(MPAPI_UTIL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_oid_codec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_config.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_registry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_at_oid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_at_label.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmp_trace_print.cpp)
