#include <gtest/gtest.h>

#include "core/NoteLineEnds.h"

TEST (NoteLineEnds, AnEditedNoteKeepsTheLineEndsItHadAndNewLinesTakeTheOnesItUsesMost)
{
    struct Case
    {
        const char* name;
        const char* original;
        /** The note as its field held it after the edit. */
        const char* edited;
        const char* saved;
    };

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
