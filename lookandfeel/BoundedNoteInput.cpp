#include "lookandfeel/BoundedNoteInput.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    /** The characters that end a run: JUCE's field breaks its text into words at whitespace, and these
        are whitespace in every locale. */
    bool endsARun (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    /** What one run adds to a text's run cost. */
    juce::int64 costOfRun (int length) noexcept
    {
        return length > BoundedNoteInput::shortRunLength ? (juce::int64) length * length : 0;
    }

    /** The property of a field that says it wraps its words: JUCE's TextEditor does not tell. */
    const juce::Identifier wrapsProperty ("brisvaneNoteWraps");

    constexpr auto maxRunCost = (juce::int64) BoundedNoteInput::maxRunLength * BoundedNoteInput::maxRunLength;

    bool isRegionalIndicator (juce::juce_wchar c) noexcept
    {
        return c >= 0x1f1e6 && c <= 0x1f1ff;
    }

    /** True for a code point that belongs to the character before it: a combining mark of the common
        scripts, a joiner, a variation selector, a skin-tone modifier or a tag. */
    bool extendsTheCharacterBefore (juce::juce_wchar c) noexcept
    {
        struct Range { juce::juce_wchar first, last; };
        static constexpr Range ranges[] = {
            { 0x0300, 0x036f }, { 0x0483, 0x0489 }, { 0x0591, 0x05bd }, { 0x05bf, 0x05c7 }, { 0x0610, 0x061a },
            { 0x064b, 0x065f }, { 0x0670, 0x0670 }, { 0x06d6, 0x06ed }, { 0x0900, 0x0903 }, { 0x093a, 0x094f },
            { 0x0951, 0x0957 }, { 0x0962, 0x0963 }, { 0x0e31, 0x0e31 }, { 0x0e34, 0x0e3a }, { 0x0e47, 0x0e4e },
            { 0x1ab0, 0x1aff }, { 0x1dc0, 0x1dff }, { 0x200c, 0x200d }, { 0x20d0, 0x20ff }, { 0x3099, 0x309a },
            { 0xfe00, 0xfe0f }, { 0xfe20, 0xfe2f }, { 0x1f3fb, 0x1f3ff }, { 0xe0020, 0xe007f }, { 0xe0100, 0xe01ef },
        };

        for (const auto& r : ranges)
            if (c >= r.first && c <= r.last)
                return true;

        return false;
    }

    /** The most characters, at most limit, from the text's start that end at a whole character: not between
        CR and LF, nor before a mark that belongs to the character before it, nor after a joiner, nor inside
        a flag's pair of regional indicators. */
    int wholeCharactersWithin (const juce::String& text, int limit)
    {
        auto splits = [&text] (int at)
        {
            const auto before = text[at - 1], after = text[at];

            if ((before == '\r' && after == '\n') || before == 0x200d || extendsTheCharacterBefore (after))
                return true;

            if (! (isRegionalIndicator (before) && isRegionalIndicator (after)))
                return false;

            int pairedSoFar = 0;

            for (int i = at - 1; i >= 0 && isRegionalIndicator (text[i]); --i)
                ++pairedSoFar;

            return pairedSoFar % 2 == 1;
        };

        auto kept = juce::jmin (limit, text.length());

        while (kept > 0 && kept < text.length() && splits (kept))
            --kept;

        return kept;
    }

    juce::String withSeparators (int number)
    {
        auto digits = juce::String (number);

        for (auto at = digits.length() - 3; at > 0; at -= 3)
            digits = digits.substring (0, at) + "," + digits.substring (at);

        return digits;
    }
}

BoundedNoteInput::BoundedNoteInput (const juce::String& name)
    : fieldName (name)
{
}

BoundedNoteInput::Measure BoundedNoteInput::measure (const juce::String& text)
{
    Measure m;
    int run = 0;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // A CR LF is one line end, as the field holds it.
        if (! (c == '\n' && previous == '\r'))
            ++m.length;

        previous = c;

        if (endsARun (c))
        {
            m.runCost += costOfRun (run);
            run = 0;
        }
        else
        {
            m.longestRun = juce::jmax (m.longestRun, ++run);
        }
    }

    m.runCost += costOfRun (run);
    return m;
}

bool BoundedNoteInput::canHold (const Measure& text) noexcept
{
    return text.length <= maxTextLength;
}

juce::String BoundedNoteInput::beginningOf (const juce::String& note)
{
    const auto asHeld = note.replace ("\r\n", "\n");
    return asHeld.substring (0, wholeCharactersWithin (asHeld, maxTextLength - 1));
}

bool BoundedNoteInput::canWrap (const Measure& text) noexcept
{
    return text.runCost <= maxRunCost;
}

void BoundedNoteInput::showNote (juce::TextEditor& field, const juce::String& note)
{
    // Emptied first, so that a change of mode lays out nothing; setText forgets what could be undone, which
    // may have been texts too costly to wrap.
    field.clear();
    setWrapping (field, canWrap (measure (note)));
    field.setText (note, false);
}

void BoundedNoteInput::setWrapping (juce::TextEditor& field, bool shouldWrap)
{
    field.getProperties().set (wrapsProperty, shouldWrap);
    field.setMultiLine (true, shouldWrap);
}

bool BoundedNoteInput::wraps (const juce::TextEditor& field)
{
    return field.isMultiLine() && (bool) field.getProperties().getWithDefault (wrapsProperty, true);
}

juce::String BoundedNoteInput::cutMessage (const juce::String& name, int offered, int kept, const juce::String& keptText)
{
    auto message = "The " + name + " hold at most " + withSeparators (maxTextLength) + " characters: ";

    if (offered == 1)
        return message + "the character typed did not go in.";

    if (kept == 0)
        return message + "none of the " + withSeparators (offered) + " characters pasted went in.";

    const auto ending = keptText.getLastCharacters (24).replaceCharacters ("\r\n\t", "   ");

    return message + withSeparators (kept) + " of the " + withSeparators (offered) + " characters pasted went in, up to \""
             + (kept > 24 ? juce::String::charToString ((juce::juce_wchar) 0x2026) : juce::String()) + ending
             + "\". The rest was left out.";
}

juce::String BoundedNoteInput::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The field holds every CR LF as one LF, so what goes in is as long as the characters it counts.
    auto input = editor.isMultiLine() ? newInput.replace ("\r\n", "\n") : newInput;
    const auto text = editor.getText();
    const auto replaced = editor.getHighlightedRegion();
    const auto before = text.substring (0, replaced.getStart()), after = text.substring (replaced.getEnd());

    // What goes in between a CR and an LF parts them into two characters.
    const auto partsALineEnd = before.endsWithChar ('\r') && after.startsWithChar ('\n');
    const auto room = juce::jmax (0, maxTextLength - measure (before + after).length - (partsALineEnd ? 1 : 0));
    const auto offered = input.length();

    if (offered > room)
    {
        const auto fits = wholeCharactersWithin (input, room);
        input = input.substring (0, fits);
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Too long",
                                   cutMessage (fieldName, offered, fits, input));
    }

    // Changing the mode lays out the text the field holds now, before the change: in time that grows with
    // its length alone, since it only ever stops wrapping here.
    if (wraps (editor) && ! canWrap (measure (before + input + after)))
        setWrapping (editor, false);

    return input;
}
