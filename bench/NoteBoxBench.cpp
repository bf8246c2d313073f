#include <benchmark/benchmark.h>

#include "files/SaveSnapComponent.h"
#include "lookandfeel/BoundedNoteInput.h"
#include "lookandfeel/MultiLineTextWindow.h"

#include <X11/Xlib.h>

namespace
{
    /** The box's window talks to the X server though it never shows; a process that is no JUCE application
        would end on the first harmless X error (a window-manager atom missing under Xvfb). */
    void tolerateXErrors()
    {
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    }

    /** A note of this many characters: one word of a wide letter, of the widest glyph the font has (the
        field breaks those into the most lines) or of a narrow letter; words of 100 letters, as many as fit;
        words of ordinary prose; or the costliest the box wraps: prose ending in a wide word of the longest run
        it still wraps. Notes whose long runs cost more are not wrapped: the box scrolls sideways. */
    enum class Note { wideWord, widestWord, narrowWord, wordsOf100, prose, atTheBounds };

    juce::String noteOf (Note kind, int length)
    {
        auto repeated = [length] (const juce::String& text)
        {
            return juce::String::repeatedString (text, length / text.length() + 1).substring (0, length);
        };

        switch (kind)
        {
            case Note::wideWord:    return repeated ("W");
            case Note::widestWord:  return repeated (juce::String::charToString ((juce::juce_wchar) 0x2e3b));
            case Note::narrowWord:  return repeated ("x");
            case Note::wordsOf100:  return repeated (juce::String::repeatedString ("W", 100) + " ");
            case Note::atTheBounds: return noteOf (Note::prose, length - BoundedNoteInput::maxRunLength - 1) + " "
                                             + noteOf (Note::wideWord, BoundedNoteInput::maxRunLength);
            case Note::prose:       break;
        }

        return repeated ("Second take of the chorus, faders as at the start of the mix; the bass rides a little "
                         "hot in the bridge and the vocal wants two dB more in the last verse.\n");
    }

    MessageBoxes::Box boxFor (const juce::String& note)
    {
        MessageBoxes::Box box;
        box.title = "Edit Comments";
        box.message = "Enter comments:";
        box.textFieldName = "notes";
        box.textFieldLabel = "Comments:";
        box.text = note;
        box.multiLine = true;
        box.buttons = { "Save", "Cancel" };
        return box;
    }

    /** The Edit box opened on the note: built, laid out and drawn once, as it is when it first shows. */
    void NoteBoxOpens (benchmark::State& state, Note kind)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        tolerateXErrors();

        // The first text laid out loads the fonts, which takes longer than laying out most notes.
        MultiLineTextWindow (boxFor ("Warm")).createComponentSnapshot ({ 1, 1 });
        const auto box = boxFor (noteOf (kind, (int) state.range (0)));

        for (auto _ : state)
        {
            MultiLineTextWindow window (box);
            benchmark::DoNotOptimize (window.createComponentSnapshot (window.getLocalBounds()));
        }
    }

    /** The last character of the note that the field holds deleted and typed again: two changes, each laid
        out again. */
    void deleteAndRetypeLastLetter (benchmark::State& state, juce::TextEditor& field, const juce::String& note)
    {
        for (auto _ : state)
        {
            field.moveCaretToEnd();
            field.deleteBackwards (false);
            field.insertTextAtCaret (note.getLastCharacters (1));
        }

        if (field.getText() != note)
            state.SkipWithError ("the note changed");
    }

    /** The Edit box's note's last character deleted and typed again. */
    void NoteBoxDeleteAndRetypeLastLetter (benchmark::State& state, Note kind)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        tolerateXErrors();
        const auto note = noteOf (kind, (int) state.range (0));
        MultiLineTextWindow window (boxFor (note));
        deleteAndRetypeLastLetter (state, window.getField(), note);
    }

    /** The save page at this width, as the FILE page of a window twice as wide lays it out: its notes field
        wraps a larger font than the Edit box's and scales it, its indents and its width with the page, but not
        its scroll bar, so the smallest window fits the fewest characters on a line. */
    void layOutSavePage (SaveSnapComponent& page, int width)
    {
        page.setSize (width, width * 675 / 512);
    }

    /** A note of this many characters pasted into the save page's empty notes field and drawn. */
    void SavePageNotesPasted (benchmark::State& state, Note kind, int length)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        tolerateXErrors();
        SaveSnapComponent page;
        layOutSavePage (page, (int) state.range (0));
        auto& field = *page.editors[5];
        const auto note = noteOf (kind, length);

        // The first text laid out loads the fonts.
        field.insertTextAtCaret ("Warm");
        field.createComponentSnapshot ({ 1, 1 });

        for (auto _ : state)
        {
            field.clear();
            field.insertTextAtCaret (note);
            benchmark::DoNotOptimize (field.createComponentSnapshot (field.getLocalBounds()));
        }

        if (field.getText() != note)
            state.SkipWithError ("the note was cut");
    }

    /** The last letter of the costliest note in the save page's notes field deleted and typed again. */
    void SavePageNotesDeleteAndRetypeLastLetter (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        tolerateXErrors();
        SaveSnapComponent page;
        layOutSavePage (page, (int) state.range (0));
        auto& field = *page.editors[5];
        const auto note = noteOf (Note::atTheBounds, BoundedNoteInput::maxTextLength);
        field.insertTextAtCaret (note);
        deleteAndRetypeLastLetter (state, field, note);
    }
}

BENCHMARK_CAPTURE (NoteBoxOpens, OneWideWord, Note::wideWord)->Unit (benchmark::kMillisecond)
    ->Arg (250)->Arg (400)->Arg (500)->Arg (1000)->Arg (2000)->Arg (BoundedNoteInput::maxTextLength);
BENCHMARK_CAPTURE (NoteBoxOpens, OneWordOfTheWidestGlyph, Note::widestWord)->Unit (benchmark::kMillisecond)
    ->Arg (250)->Arg (500)->Arg (BoundedNoteInput::maxTextLength);
BENCHMARK_CAPTURE (NoteBoxOpens, OneNarrowWord, Note::narrowWord)->Unit (benchmark::kMillisecond)->Arg (500)->Arg (2000);
BENCHMARK_CAPTURE (NoteBoxOpens, WordsOf100, Note::wordsOf100)->Unit (benchmark::kMillisecond)->Arg (2525)->Arg (20000);
BENCHMARK_CAPTURE (NoteBoxOpens, Prose, Note::prose)->Unit (benchmark::kMillisecond)
    ->Arg (5000)->Arg (20000)->Arg (40000)->Arg (100000);
BENCHMARK_CAPTURE (NoteBoxOpens, AtTheBounds, Note::atTheBounds)->Unit (benchmark::kMillisecond)->Arg (BoundedNoteInput::maxTextLength);
BENCHMARK_CAPTURE (NoteBoxDeleteAndRetypeLastLetter, AtTheBounds, Note::atTheBounds)->Unit (benchmark::kMillisecond)->Arg (BoundedNoteInput::maxTextLength);
BENCHMARK_CAPTURE (NoteBoxDeleteAndRetypeLastLetter, OneWordOfTheWidestGlyph, Note::widestWord)->Unit (benchmark::kMillisecond)
    ->Arg (BoundedNoteInput::maxTextLength);
// The save page of the smallest window (750 wide) and of the default one (1024).
BENCHMARK_CAPTURE (SavePageNotesPasted, AtTheBounds, Note::atTheBounds, BoundedNoteInput::maxTextLength)
    ->Unit (benchmark::kMillisecond)->Arg (375)->Arg (512);
BENCHMARK_CAPTURE (SavePageNotesPasted, OneWordOfTheWidestGlyph, Note::widestWord, BoundedNoteInput::maxRunLength)
    ->Unit (benchmark::kMillisecond)->Arg (375)->Arg (512);
BENCHMARK_CAPTURE (SavePageNotesPasted, OneLongWordOfTheWidestGlyph, Note::widestWord, BoundedNoteInput::maxTextLength)
    ->Unit (benchmark::kMillisecond)->Arg (375)->Arg (512);
BENCHMARK (SavePageNotesDeleteAndRetypeLastLetter)->Unit (benchmark::kMillisecond)->Arg (375)->Arg (512);
