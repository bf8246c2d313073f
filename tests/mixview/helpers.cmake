# The mix view tests that build the main component share the application tests' X error handler.
function(brisvane_wire_mixview_tests)
  if(TARGET mixview_tests)
    target_sources(mixview_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/XErrors.cpp)
  endif()
endfunction()
cmake_language(DEFER CALL brisvane_wire_mixview_tests)
