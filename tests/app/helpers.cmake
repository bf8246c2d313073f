# The core's end-to-end tests start the plug-in stand-in program of the link tests and drive it the same way.
function(brisvane_app_plugin_client)
  if(NOT TARGET app_tests OR NOT TARGET brisvane_plugin_client)
    return()
  endif()
  target_sources(app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/link/PluginClientProcess.cpp)
  target_compile_definitions(app_tests PRIVATE
    BRISVANE_PLUGIN_CLIENT_PATH="$<TARGET_FILE:brisvane_plugin_client>")
  add_dependencies(app_tests brisvane_plugin_client)
endfunction()
cmake_language(DEFER CALL brisvane_app_plugin_client)
