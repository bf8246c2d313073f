#include "core/FittedJsonText.h"
#include "core/JsonNul.h"

namespace
{
    void writeString (juce::MemoryOutputStream& out, const juce::String& text, bool nulInTexts)
    {
        out << '"';

        // Walks the text by code point, not by byte.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            switch (c)
            {
                case '"':   out << "\\\""; break;
                case '\\':  out << "\\\\"; break;
                case '\b':  out << "\\b";  break;
                case '\f':  out << "\\f";  break;
                case '\t':  out << "\\t";  break;
                case '\r':  out << "\\r";  break;
                case '\n':  out << "\\n";  break;

                default:
                    // Lone surrogates have no UTF-8 form that a strict reader accepts.
                    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF))
                        out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                    else if (c == JsonNul::standIn && nulInTexts)
                        out << "\\u0000";
                    else
                        out << juce::String::charToString (c);   // written as UTF-8
                    break;
            }
        }

        out << '"';
    }

    void writeValue (juce::MemoryOutputStream& out, const juce::var& value, const char* comma, const char* colon, bool nulInTexts)
    {
        if (value.isString())
        {
            writeString (out, value.toString(), nulInTexts);
        }
        else if (auto* array = value.getArray())
        {
            out << '[';

            for (int i = 0; i < array->size(); ++i)
            {
                // A separator goes only between elements, so an empty array writes [] and a single
                // element gets no comma.
                if (i > 0)
                    out << comma;

                writeValue (out, array->getReference (i), comma, colon, nulInTexts);
            }

            out << ']';
        }
        else if (auto* object = value.getDynamicObject())
        {
            out << '{';
            const auto& properties = object->getProperties();

            for (int i = 0; i < properties.size(); ++i)
            {
                if (i > 0)
                    out << comma;

                writeString (out, properties.getName (i).toString(), nulInTexts);
                out << colon;
                writeValue (out, properties.getValueAt (i), comma, colon, nulInTexts);
            }

            out << '}';
        }
        else
        {
            // Numbers, booleans and null as JUCE's own writer gives them.
            out << juce::JSON::toString (value, true);
        }
    }

    /** Nothing when the reader takes the text back, else why not. */
    juce::String whyUnreadable (const juce::String& text, const FittedJsonText::Reader& reader)
    {
        const auto size = text.getNumBytesAsUTF8();

        // The limit is checked on the UTF-8 byte count, which is the same length that is handed to
        // the reader's parse.
        if ((juce::int64) size > reader.maxBytes)
            return "the file would be larger than the " + FittedJsonText::describeSize (reader.maxBytes)
                 + " the program can read";

        // An empty optional from parse means the reader rejected the bytes.
        if (! reader.parse (text.toRawUTF8(), size).has_value())
            return "the program could not read the file back";

        return {};
    }
}

FittedJsonText FittedJsonText::choose (const juce::var& document, const juce::String& usualText, const Reader& reader)
{
    auto why = whyUnreadable (usualText, reader);

    if (why.isEmpty())
        return { usualText, {} };

    // The compact form is built only when the usual text fails. Its reason replaces the first one,
    // so a returned reason describes the compact text's failure.
    auto tightText = tight (document, reader.nulInTexts);
    why = whyUnreadable (tightText, reader);

    if (why.isEmpty())
        return { std::move (tightText), {} };

    return { {}, why };
}

juce::String FittedJsonText::oneLine (const juce::var& document, bool withBlanks, bool nulInTexts)
{
    juce::MemoryOutputStream out;
    // withBlanks picks the separators. For example, it gives {"a": 1, "b": 2} with blanks and
    // {"a":1,"b":2} without.
    writeValue (out, document, withBlanks ? ", " : ",", withBlanks ? ": " : ":", nulInTexts);
    return out.toUTF8();
}

juce::String FittedJsonText::tight (const juce::var& document, bool nulInTexts)
{
    return oneLine (document, false, nulInTexts);
}

juce::String FittedJsonText::describeSize (juce::int64 bytes)
{
    constexpr juce::int64 kilobyte = 1024, megabyte = kilobyte * kilobyte;

    // Uses the largest unit that divides the count exactly. For example, 2097152 gives "2 MB",
    // 3072 gives "3 KB" and 1536 gives "1536 bytes".
    if (bytes >= megabyte && bytes % megabyte == 0)
        return juce::String (bytes / megabyte) + " MB";

    if (bytes >= kilobyte && bytes % kilobyte == 0)
        return juce::String (bytes / kilobyte) + " KB";

    return juce::String (bytes) + " bytes";
}
