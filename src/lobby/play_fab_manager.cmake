# The bot script part of PlayFabManager; included by src/lobby/CMakeLists.txt.
add_library(ludo_lobby ${CMAKE_CURRENT_LIST_DIR}/play_fab_manager.cpp)
target_include_directories(ludo_lobby PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ludo_lobby PUBLIC ludo_engine ludo_match ludo_config)
