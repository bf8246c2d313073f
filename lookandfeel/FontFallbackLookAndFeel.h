#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's default look-and-feel: JUCE's V4 look, whose fonts draw every character with a font that
    has it.

    JUCE takes the typeface of every Font, whatever component or look-and-feel draws it, from the default
    look-and-feel alone; this one gives the typeface JUCE would give, wrapped in a FallbackTypeface. Made
    the default, it is the one place that decides how any text of the program is drawn: labels, list rows,
    buttons, text fields and boxes alike.
*/
class FontFallbackLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FontFallbackLookAndFeel() = default;
    ~FontFallbackLookAndFeel() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /**
        While it exists, a FontFallbackLookAndFeel is the default look-and-feel, and fontconfig's font list is
        being read. Made first thing, before any text is measured: JUCE keeps a Font's typeface once found.
    */
    class ScopedDefault
    {
    public:
        ScopedDefault();
        ~ScopedDefault();

    private:
        std::unique_ptr<FontFallbackLookAndFeel> look;

        JUCE_DECLARE_NON_COPYABLE (ScopedDefault)
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontFallbackLookAndFeel)
};
