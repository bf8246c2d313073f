#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The automation mode of one zone of a channel: a letter caption above a square in the mode's colour.

    The label's own text is never drawn. The core writes mode and then calls repaint().
*/
class AutoLabel  : public juce::Label
{
public:
    /** The name is the channel index as text; the label text stays empty. */
    explicit AutoLabel (const juce::String& name);
    ~AutoLabel() override;

    void paint (juce::Graphics& g) override;

    /** The mode's caption ("OFF", "W", "R", "T", "L", "TW", "TR", "TT", "TL"); codes above 8 read as OFF. */
    static juce::String captionFor (int mode);

    /** The colour of the mode's square. */
    static juce::Colour squareColourFor (int mode);

    /** The AutomationMode shown; only the low four bits count. */
    juce::uint8 mode = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoLabel)
};
