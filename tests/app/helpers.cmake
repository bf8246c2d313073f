# The application tests start the real BRISVANE binary (found through BRISVANE_APP_BINARY), and the core's
# end-to-end tests start the plug-in stand-in program of the link tests and drive it the same way.
# app_tests is created after this file is included, so the wiring is deferred to the end of the directory.
function(brisvane_wire_app_tests)
  if(NOT TARGET app_tests)
    return()
  endif()
  # A test that needs an X server it reaches first runs a copy of itself through the script that starts one.
  target_compile_definitions(app_tests PRIVATE BRISVANE_WITH_OWN_DISPLAY="${CMAKE_CURRENT_SOURCE_DIR}/with-own-display.sh")
  if(TARGET ZOLBrisvane)
    target_compile_definitions(app_tests PRIVATE BRISVANE_APP_BINARY="$<TARGET_FILE:ZOLBrisvane>")
    add_dependencies(app_tests ZOLBrisvane)
  endif()
  if(TARGET brisvane_plugin_client)
    target_sources(app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/link/PluginClientProcess.cpp)
    target_compile_definitions(app_tests PRIVATE
      BRISVANE_PLUGIN_CLIENT_PATH="$<TARGET_FILE:brisvane_plugin_client>")
    add_dependencies(app_tests brisvane_plugin_client)
  endif()
endfunction()
cmake_language(DEFER CALL brisvane_wire_app_tests)
