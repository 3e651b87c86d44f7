# Peripheral services of the engine layer: log, prefs, secret store, random,
# http and platform. Included by src/engine/CMakeLists.txt after ludo_engine
# is declared.
target_sources(ludo_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curl_http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_platform.cpp
)
target_link_libraries(ludo_engine PRIVATE CURL::libcurl OpenSSL::Crypto Threads::Threads)
