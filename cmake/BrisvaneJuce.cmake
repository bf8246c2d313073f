# JUCE's modules are INTERFACE libraries that would be compiled into every target linking them.
# They are compiled once here, into brisvane_juce, which the application, tests and benchmarks share.

add_library(brisvane_juce STATIC ${CMAKE_SOURCE_DIR}/cmake/JuceLibrary.cpp)

target_link_libraries(brisvane_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_osc
  PUBLIC
    juce::juce_recommended_config_flags)

target_compile_definitions(brisvane_juce PUBLIC
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  # Tests pump the message loop; the program itself uses only asynchronous dialogs.
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_REPORT_APP_USAGE=0
  JUCE_STANDALONE_APPLICATION=1)

# Re-export what the modules give their users, so targets linking brisvane_juce compile as if they linked the modules.
target_include_directories(brisvane_juce INTERFACE
  $<TARGET_PROPERTY:brisvane_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(brisvane_juce INTERFACE
  $<TARGET_PROPERTY:brisvane_juce,COMPILE_DEFINITIONS>)

pkg_check_modules(BRISVANE_SYSLIBS REQUIRED IMPORTED_TARGET
  freetype2 fontconfig libcurl alsa x11 xext xinerama xrandr libpng libjpeg zlib)
find_package(Threads REQUIRED)
target_link_libraries(brisvane_juce PUBLIC PkgConfig::BRISVANE_SYSLIBS Threads::Threads ${CMAKE_DL_LIBS})

# JUCE copies empty memory blocks with memcpy (nullptr, nullptr, 0), and its GIF reader, which decodes the X11
# dragging-hand cursor, indexes its code buffer at -2 within the same object; those two checks are left out of
# its own code.
if(BRISVANE_SANITIZE MATCHES "undefined")
  target_compile_options(brisvane_juce PRIVATE -fno-sanitize=nonnull-attribute,array-bounds)
endif()
