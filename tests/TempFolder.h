#pragma once

#include <juce_core/juce_core.h>

/** A temporary folder of a unique name, removed with everything in it. */
struct TempFolder
{
    TempFolder()   { folder.createDirectory(); }
    ~TempFolder()  { folder.deleteRecursively(); }

    juce::TemporaryFile holder;
    juce::File folder { holder.getFile() };
};
