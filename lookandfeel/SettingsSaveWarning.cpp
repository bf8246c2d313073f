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
}

void SettingsSaveWarning::noteSave (const juce::File& settingsFile, bool written)
{
    if (written)
    {
        told = false;
        return;
    }

    if (told)
        return;

    told = true;

    juce::MessageManager::callAsync ([message = describeFailure (settingsFile)]
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, title, message);
    });
}

juce::String SettingsSaveWarning::describeFailure (const juce::File& settingsFile)
{
    return "The settings could not be written to " + nameOf (settingsFile)
         + ". Settings changed from now on are not kept for the next start until the file can be written again.";
}

juce::String SettingsSaveWarning::describeFailureAtQuit (const juce::File& settingsFile)
{
    return "BRISVANE: the settings could not be written to " + nameOf (settingsFile)
         + ": settings changed since the last save are lost.";
}
