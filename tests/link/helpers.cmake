# The plug-in stand-in: a separate process that the link tests start, to talk to the server over the real pipe.
add_executable(brisvane_plugin_client ${CMAKE_CURRENT_LIST_DIR}/PluginClient.cpp)
target_link_libraries(brisvane_plugin_client PRIVATE brisvane_juce)

# The link test binary is made after the helpers are included, so it is completed at the end of this directory.
function(brisvane_link_plugin_client)
  if(NOT TARGET link_tests)
    return()
  endif()
  get_target_property(link_test_sources link_tests SOURCES)
  list(REMOVE_ITEM link_test_sources ${CMAKE_CURRENT_SOURCE_DIR}/link/PluginClient.cpp)
  set_target_properties(link_tests PROPERTIES SOURCES "${link_test_sources}")
  target_compile_definitions(link_tests PRIVATE
    BRISVANE_PLUGIN_CLIENT_PATH="$<TARGET_FILE:brisvane_plugin_client>")
  add_dependencies(link_tests brisvane_plugin_client)
endfunction()
cmake_language(DEFER CALL brisvane_link_plugin_client)
