#!/usr/bin/env python3
"""Another user of the computer, for the firmware page's tests: renames a file of its own over each file that
appears in FOLDER (its own, writable by all), then leaves the file "evil-swapped" there to say it has.

Usage (as that user): swapping_user.py FOLDER
Its own files start with "evil-"; it ends when the process that started it ends.
"""
import os
import sys
import time

folder = sys.argv[1]
parent = os.getppid()
count = 0

while os.getppid() == parent:
    try:
        names = os.listdir(folder)
    except OSError:
        names = []

    for name in names:
        if name.startswith("evil-"):
            continue

        own = os.path.join(folder, "evil-%d" % count)
        count += 1

        try:
            with open(own, "wb") as f:
                f.write(b"EVIL" * 1024)
            os.rename(own, os.path.join(folder, name))
            open(os.path.join(folder, "evil-swapped"), "a").close()
        except OSError:
            pass

    time.sleep(0.002)
