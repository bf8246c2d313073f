/*
 * Checks NoteLineEnds from both sides: asFieldHolds gives the text a note field shows, and restore
 * takes the original note and the field's edited text and rebuilds the note to save. Line breaks
 * left in place keep the kind they had in the original, and new breaks take the kind the original
 * used most. A JsonNul::standIn in the note is shown in the field as JsonNul::mark and put back
 * wherever the note around it is unchanged.
 */
#include <gtest/gtest.h>

#include "core/JsonNul.h"
#include "core/NoteLineEnds.h"

TEST (NoteLineEnds, AnEditedNoteKeepsTheLineEndsItHadAndNewLinesTakeTheOnesItUsesMost)
{
    // One edit: the note as loaded, the field text after editing, and the note restore must give.
    struct Case
    {
        const char* name;
        const char* original;
        /** The note as its field held it after the edit. */
        const char* edited;
        const char* saved;
    };

    // The edited texts show CR LF as a single LF while a lone CR stays, as the mixed case shows.
    // In "mixed, a line broken keeps the others" the original has one LF and two CR LF, so the new
    // break after c becomes CR LF while the LF after a stays.
    const Case cases[] = {
        { "CR LF, unchanged",                          "a\r\nb\r\nc",       "a\nb\nc",        "a\r\nb\r\nc" },
        { "mixed, unchanged",                          "a\r\nb\rc\nd\r\n",  "a\nb\rc\nd\n",   "a\r\nb\rc\nd\r\n" },
        { "CR LF, a letter typed at the end",          "a\r\nb",            "a\nbz",          "a\r\nbz" },
        { "CR LF, a line broken at the start",         "a\r\nb",            "\na\nb",         "\r\na\r\nb" },
        { "CR LF, a line broken beside another",       "a\r\nb",            "a\n\nb",         "a\r\n\r\nb" },
        { "CR LF, a line end deleted",                 "a\r\nb\r\nc",       "ab\nc",          "ab\r\nc" },
        { "CR, a line broken",                         "a\rb\rc",           "a\rb\n\rc",      "a\rb\r\rc" },
        { "mixed, a line broken keeps the others",     "a\nb\r\nc\r\nd",    "a\nb\nc\nx\nd",  "a\nb\r\nc\r\nx\r\nd" },
        { "LF, a line broken",                         "a\nb",              "a\n\nb",         "a\n\nb" },
        { "no line end, a line broken",                "ab",                "a\nb",           "a\nb" },
        { "everything replaced",                       "a\r\nb",            "x\ny",           "x\r\ny" },
        { "everything deleted",                        "a\r\nb",            "",               "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String original (c.original);
        EXPECT_EQ (NoteLineEnds::restore (original, c.edited), juce::String (c.saved));

        // What the field was given comes back as the note itself.
        EXPECT_EQ (NoteLineEnds::restore (original, NoteLineEnds::asFieldHolds (original)), original);
    }
}

TEST (NoteLineEnds, ANulOfTheNoteIsShownAsAMarkAndKeptWhereTheNoteWasLeftAsItWas)
{
    const auto nul = juce::String::charToString (JsonNul::standIn), mark = juce::String::charToString (JsonNul::mark);

    struct Case
    {
        const char* name;
        juce::String original, edited, saved;
    };

    // In "a mark typed stays a mark" only the first mark sits where the NUL stood, so only that
    // one turns back into the NUL.
    const Case cases[] = {
        { "unchanged",                        "a" + nul + "\r\nb",  "a" + mark + "\nb",        "a" + nul + "\r\nb" },
        { "a letter typed after it",          "a" + nul,            "a" + mark + "z",          "a" + nul + "z" },
        { "the letter before it deleted",     "a" + nul + "b",      mark + "b",                nul + "b" },
        { "a mark typed stays a mark",        "a" + nul,            "a" + mark + mark,         "a" + nul + mark },
        { "it deleted",                       "a" + nul + "b",      "ab",                      "ab" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // For each original, the field text never carries JsonNul::standIn.
        EXPECT_FALSE (NoteLineEnds::asFieldHolds (c.original).containsChar (JsonNul::standIn));
        EXPECT_EQ (NoteLineEnds::restore (c.original, c.edited), c.saved);
    }
}
