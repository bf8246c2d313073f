#include "lookandfeel/SettingsSaveWarning.h"
#include "core/AtomicFileWriter.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    /** The file as the program names it, and where it really lies when it is reached through links: the
        folder that cannot be written is usually that one. */
    juce::String nameOf (const juce::File& file)
    {
        auto name = "\"" + file.getFullPathName() + "\"";

        if (file.isSymbolicLink())
        {
            const auto target = AtomicFileWriter::resolveLinks (file);
            name << " (a link to \"" << (target != juce::File() ? target.getFullPathName() : file.getLinkedTarget().getFullPathName())
                 << "\")";
        }

        return name;
    }

    /** The file, then the reason when there is one, and a full stop. */
    juce::String nameAndReason (const juce::File& file, const juce::String& whyNotWritten)
    {
        return nameOf (file) + (whyNotWritten.isEmpty() ? juce::String() : ": " + whyNotWritten) + ".";
    }
}

// A failed save leaves the file as it was, so what was just changed is the first thing lost, not only what
// comes after it.
const SettingsSaveWarning::Wording SettingsSaveWarning::settings {
    "The settings",
    "The settings just changed are not kept for the next start, nor any changed later, until the file can be written "
    "again."
};

// The banks stay where the user put them: taking them back would undo a drag under the user's hand, and the
// order shown is the one the next save that works stores. The box says that the next start would not show it.
const SettingsSaveWarning::Wording SettingsSaveWarning::bankOrder {
    "The bank order",
    "The banks keep the order shown for now, but it is not saved, and the next start will not show it. Save Layout "
    "keeps the order shown once the file can be written again."
};

void SettingsSaveWarning::noteSave (const juce::File& settingsFile, bool written, const juce::String& whyNotWritten)
{
    if (written)
    {
        told = false;
        return;
    }

    if (told)
        return;

    told = true;

    juce::MessageManager::callAsync ([message = describeFailure (settingsFile, whyNotWritten, wording)]
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, title, message);
    });
}

juce::String SettingsSaveWarning::describeFailure (const juce::File& settingsFile, const juce::String& whyNotWritten,
                                                   const Wording& wording)
{
    return juce::String (wording.what) + " could not be written to " + nameAndReason (settingsFile, whyNotWritten)
         + " " + wording.notKept;
}

juce::String SettingsSaveWarning::describeFailureAtQuit (const juce::File& settingsFile, const juce::String& whyNotWritten)
{
    return "BRISVANE: the settings could not be written to " + nameAndReason (settingsFile, whyNotWritten)
         + " Settings changed since the last save are lost.";
}
