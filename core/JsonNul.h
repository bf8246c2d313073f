#pragma once

#include <juce_core/juce_core.h>

/**
    A NUL in the texts of the snapshot and scene files, which a juce::String cannot hold.

    JSON writes a NUL inside a text as the escape \u0000, and JUCE's reader refuses a whole document that
    holds one. The readers of snapshots and scenes take it as standIn, U+FDD0, one of the noncharacters
    Unicode keeps for a program's own use; their writers write standIn back as \u0000, and the pages show
    it as mark (U+2400, the picture of NUL). A file holding U+FDD0 itself, which no text typed here can,
    would have it written back as \u0000 too.
*/
class JsonNul
{
public:
    /** What a NUL read from a text of a document becomes. */
    static constexpr juce::juce_wchar standIn = 0xfdd0;

    /** What the pages show for a NUL. */
    static constexpr juce::juce_wchar mark = 0x2400;

    /** The text with each standIn shown as mark. */
    static juce::String shown (const juce::String& text);

    /** Turns each escape \u0000 inside the strings of the JSON text (in double or single quotes, as
        JUCE's reader takes both) into the escape of standIn, in place: the two are as long. True when
        there was one. */
    static bool replaceEscapedNuls (char* jsonText, size_t size) noexcept;

    /** JSON text as juce::JSON::toString writes it, with the escape of each standIn written as \u0000,
        and JUCE's escape \a, which JSON does not have, as \u0007. */
    static juce::String writtenBack (const juce::String& jsonText);
};
