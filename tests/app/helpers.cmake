# The application tests start the real BRISVANE binary; they find it through BRISVANE_APP_BINARY.
# app_tests is created after this file is included, so the wiring is deferred to the end of the directory.
function(brisvane_wire_app_binary)
  if(TARGET app_tests AND TARGET ZOLBrisvane)
    target_compile_definitions(app_tests PRIVATE BRISVANE_APP_BINARY="$<TARGET_FILE:ZOLBrisvane>")
    add_dependencies(app_tests ZOLBrisvane)
  endif()
endfunction()
cmake_language(DEFER CALL brisvane_wire_app_binary)
