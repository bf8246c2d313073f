#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ScopedIpcPipe.h"
#include "TempFolder.h"

#include <cstdlib>

void tolerateXErrorsLikeTheProgram();

/**
    A shared-data root of the test's own while this lives (BRISVANE_SHARED_ROOT names it): the settings,
    scenes and projects of the code under test go there, never to the real root or to that of a test
    running beside it. The folder is deleted at the end with all in it.
*/
struct ScopedSharedRoot  : public TempFolder
{
    ScopedSharedRoot()   { setenv ("BRISVANE_SHARED_ROOT", folder.getFullPathName().toRawUTF8(), 1); }
    ~ScopedSharedRoot()  { unsetenv ("BRISVANE_SHARED_ROOT"); }

    /** The program's configuration file under this root. */
    juce::File configFile() const  { return folder.getChildFile ("Brisvane_V3/config.json"); }

    /** A projects folder under this root (not made here). */
    juce::File projects() const    { return folder.getChildFile ("projects"); }
};

/**
    What the main component needs of its surroundings in a test: a shared-data root and a plug-in pipe of
    the test's own, the display list asked for and X errors tolerated, as the program does before it
    builds any window (the X11 layer sets up its atoms with the display list).
*/
struct ScopedProgramEnvironment  : public ScopedSharedRoot
{
    explicit ScopedProgramEnvironment (const juce::String& pipePrefix)
        : pipe (pipePrefix)
    {
        juce::Desktop::getInstance().getDisplays();
        tolerateXErrorsLikeTheProgram();
    }

    ScopedIpcPipe pipe;
};
