/*
 * Reads the embedded layout text and checks it is a JSON object with a "strips" array, and maps a
 * console type to its layout key.
 */
#include "recall/ConsoleLayoutDocument.h"
#include "BinaryData.h"

juce::String ConsoleLayoutDocument::getEmbeddedText()
{
    return juce::String::fromUTF8 (BinaryData::ConsoleLayout_json, BinaryData::ConsoleLayout_jsonSize);
}

juce::var ConsoleLayoutDocument::parse (const juce::String& documentText, juce::String& error)
{
    juce::var document;
    const auto result = juce::JSON::parse (documentText, document);

    if (result.failed())
    {
        error = "The console layout document is not valid JSON: " + result.getErrorMessage();
        return {};
    }

    // Valid JSON that is not an object, or has no "strips" array, is rejected as well.
    if (document.getDynamicObject() == nullptr || ! document["strips"].isArray())
    {
        error = "The console layout document has no list of strips.";
        return {};
    }

    // On success the error is cleared, so a caller can tell success by an empty error.
    error = {};
    return document;
}

juce::String ConsoleLayoutDocument::layoutKeyFor (const juce::String& consoleType)
{
    // Any other text, including an empty one, picks the classic key.
    return consoleType == "K" ? "SL911JSSL9K_stereo" : "SL911JSSL9K";
}
