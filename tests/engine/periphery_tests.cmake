# Tests of the engine layer's peripheral services. Included by
# tests/engine/CMakeLists.txt.
ludo_add_test(engine_periphery_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prefs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/random_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp
  LIBS ludo_engine)
