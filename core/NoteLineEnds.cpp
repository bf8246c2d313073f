#include "core/NoteLineEnds.h"
#include "core/JsonNul.h"

namespace
{
    /** The characters of the note, each a unit of the field's text: a CR LF is one unit, as the field's LF. */
    struct Units
    {
        explicit Units (const juce::String& note)
        {
            const auto length = note.length();
            starts.ensureStorageAllocated (length + 1);
            auto p = note.getCharPointer();

            for (int i = 0; i < length;)
            {
                starts.add (i);
                const auto c = p.getAndAdvance();
                ++i;

                if (c == '\r' && *p == '\n')
                {
                    ++p;
                    ++i;
                }
            }

            starts.add (length);
        }

        /** Where the unit at this index of the field's text starts in the note. */
        juce::Array<int> starts;
    };
}

juce::String NoteLineEnds::forField (const juce::String& note)
{
    return JsonNul::shown (note);
}

juce::String NoteLineEnds::asFieldHolds (const juce::String& note)
{
    return JsonNul::shown (note.replace ("\r\n", "\n"));
}

juce::String NoteLineEnds::mostUsedIn (const juce::String& note)
{
    int crlf = 0, cr = 0, lf = 0;

    for (auto p = note.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\r')
        {
            if (*p == '\n')
            {
                ++p;
                ++crlf;
            }
            else
            {
                ++cr;
            }
        }
        else if (c == '\n')
        {
            ++lf;
        }
    }

    if (crlf > lf && crlf >= cr)
        return "\r\n";

    if (cr > lf && cr > crlf)
        return "\r";

    return "\n";
}

juce::String NoteLineEnds::restore (const juce::String& original, const juce::String& edited)
{
    const auto shown = asFieldHolds (original);

    if (edited == shown)
        return original;

    // The edit lies between the part at the start and the part at the end that the two texts share: those
    // keep the note's own characters, line ends included.
    const auto shownLength = shown.length(), editedLength = edited.length();
    int head = 0, tail = 0;

    for (auto a = shown.getCharPointer(), b = edited.getCharPointer(); head < juce::jmin (shownLength, editedLength)
                                                                        && a.getAndAdvance() == b.getAndAdvance();)
        ++head;

    const auto shownEnd = shown.getCharPointer().findTerminatingNull(), editedEnd = edited.getCharPointer().findTerminatingNull();

    for (auto a = shownEnd, b = editedEnd; tail < juce::jmin (shownLength, editedLength) - head && *--a == *--b;)
        ++tail;

    const Units units (original);
    const auto typed = edited.substring (head, editedLength - tail).replace ("\n", mostUsedIn (original));

    return original.substring (0, units.starts[head]) + typed + original.substring (units.starts[shownLength - tail]);
}
