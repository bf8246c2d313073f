#pragma once

#include <juce_core/juce_core.h>

/**
    The console layout document compiled into the program: five strips, one per console section, each
    listing its recallable controls with their recall object id, kind, centre and caption.
*/
class ConsoleLayoutDocument
{
public:
    /** The embedded document text. */
    static juce::String getEmbeddedText();

    /** The parsed document, or void with the reason in `error` when the text is not JSON or has no strips. */
    static juce::var parse (const juce::String& documentText, juce::String& error);

    /** The key under which the page keeps the layout of a console type: exactly "K" picks the stereo one. */
    static juce::String layoutKeyFor (const juce::String& consoleType);
};
