# The mix view and file page tests that put windows on the desktop share the application tests' X error handler.
function(brisvane_wire_x_error_handler)
  foreach(binary mixview_tests files_tests)
    if(TARGET ${binary})
      target_sources(${binary} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/XErrors.cpp)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL brisvane_wire_x_error_handler)
