#include <benchmark/benchmark.h>

#include "lookandfeel/FontFallbackLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace
{
    /** Whose typefaces the text is drawn with: JUCE's own, or the program's, which fall back per character. */
    enum class Fonts { juce, program };

    /** A FILE page row's four lines, in ASCII or in Japanese, Chinese and Korean. */
    juce::StringArray rowLines (bool cjk)
    {
        if (! cjk)
            return { "Take 14 - second verse (final)", "The Band", "7 Jan 2026", "Rough mix, vocal two dB hot in the bridge" };

        return { juce::String::fromUTF8 ("夜明けの歌声 - 第二版"), juce::String::fromUTF8 ("我们的乐队"),
                 "7 Jan 2026", juce::String::fromUTF8 ("새벽의노래들, 보컬 2 dB") };
    }

    /** A row's lines laid out and drawn, as its labels draw them at every repaint; the fonts are loaded and the
        glyphs of the text cached first, as they are once the row has been drawn. */
    void RowTextDrawn (benchmark::State& state, Fonts fonts, bool cjk)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        std::unique_ptr<FontFallbackLookAndFeel::ScopedDefault> programFonts;

        if (fonts == Fonts::program)
            programFonts = std::make_unique<FontFallbackLookAndFeel::ScopedDefault>();

        const auto lines = rowLines (cjk);
        const juce::Font font (15.0f, juce::Font::bold);
        juce::Image image (juce::Image::RGB, 440, 100, true);

        auto draw = [&]
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);

            for (int i = 0; i < lines.size(); ++i)
                g.drawText (lines[i], 4, 2 + 24 * i, 432, 22, juce::Justification::centredLeft, true);
        };

        draw();

        for (auto _ : state)
        {
            draw();
            benchmark::ClobberMemory();
        }
    }
}

// ASCII rows with the program's fonts cost what they cost with JUCE's: no character is looked up.
BENCHMARK_CAPTURE (RowTextDrawn, asciiJuceFonts, Fonts::juce, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (RowTextDrawn, asciiProgramFonts, Fonts::program, false)->Unit (benchmark::kMicrosecond);
// Japanese, Chinese and Korean rows once each character's font has been chosen.
BENCHMARK_CAPTURE (RowTextDrawn, cjkProgramFonts, Fonts::program, true)->Unit (benchmark::kMicrosecond);
