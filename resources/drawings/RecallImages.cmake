# The RECALL page's pictures, drawn by RecallImages.cpp: the five section panels and the parts of its controls.
# The section panels carry markings where the layout document places each control, so the generator reads it.
target_compile_definitions(brisvane_draw PRIVATE
  BRISVANE_CONSOLE_LAYOUT="${CMAKE_CURRENT_SOURCE_DIR}/documents/ConsoleLayout.json")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/drawings/RecallImages.cpp APPEND PROPERTY
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/documents/ConsoleLayout.json)

brisvane_drawn_image(section_assign 345 1356)
brisvane_drawn_image(section_dynamics 344 1350)
brisvane_drawn_image(section_eq 344 1350)
brisvane_drawn_image(section_cues 349 1347)
brisvane_drawn_image(section_monitor 345 1350)

brisvane_drawn_image(knob_black 100 100)
brisvane_drawn_image(knob_orange 100 100)
brisvane_drawn_image(knob_green 100 100)
brisvane_drawn_image(knob_brown 100 100)
brisvane_drawn_image(knob_blue 100 100)
brisvane_drawn_image(knob_gray 100 100)
brisvane_drawn_image(knob_teal 100 100)
brisvane_drawn_image(knob_red 100 100)
brisvane_drawn_image(knob_pink 74 74)
brisvane_drawn_image(knob_pointer 200 200)

brisvane_drawn_image(switch_lamp_off 15 15)
brisvane_drawn_image(switch_lamp_on 15 15)
brisvane_drawn_image(thumb_arrow_up 40 72)
brisvane_drawn_image(thumb_arrow_down 40 72)
brisvane_drawn_image(fader_cap 106 267)
brisvane_drawn_image(led_on 26 26)
brisvane_drawn_image(led_off 26 26)
brisvane_drawn_image(led_cap_on 24 24)
brisvane_drawn_image(led_cap_off 24 24)
