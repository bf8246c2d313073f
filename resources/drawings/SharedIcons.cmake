# Icons used on more than one page: brisvane_drawn_image(NAME WIDTH HEIGHT), drawn by SharedIcons.cpp.
brisvane_drawn_image(waste_bin 145 143)
