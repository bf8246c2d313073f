# The MIX VIEW page's icons, drawn by MixViewIcons.cpp at the sizes the page's buttons were laid out for.
brisvane_drawn_image(bar_graph 100 102)
brisvane_drawn_image(chain_link 2048 2040)
brisvane_drawn_image(camera 163 122)
brisvane_drawn_image(stopwatch 100 100)
brisvane_drawn_image(unity_disc 512 512)
brisvane_drawn_image(floppy_disk 100 100)
brisvane_drawn_image(pencil 100 100)
