#pragma once

#include <juce_core/juce_core.h>

/**
    Tells the user that a settings file could not be written, so that a projects folder, project, window size or
    bank order that the next start will not find is not lost without a word.

    The main window saves its size at every step of a live resize, so one failure can repeat dozens of times a
    second: the box comes once, at the first failed save, and not again until a save of the file has worked, after
    which a new failure is told again. The box names the file, and where its link leads when it is one. It opens a
    moment after the failed save (through the message loop), so a failure while the main window is still being
    built shows above that window, not behind it. Message thread only.
*/
class SettingsSaveWarning
{
public:
    SettingsSaveWarning() = default;

    /** Notes how a save of the owner's settings file went; the first failure since the start, or since a save that
        worked, is told, naming the file. */
    void noteSave (const juce::File& settingsFile, bool written);

    /** True from a told failure until a save works again. */
    bool hasToldFailure() const noexcept    { return told; }

    /** The box's title. */
    static constexpr const char* title = "Settings Not Saved";

    /** What the box says: the file that could not be written (and where its link leads) and what that costs. */
    static juce::String describeFailure (const juce::File& settingsFile);

    /** The line standard error gets when the save as the program quits fails, where no box can be answered. */
    static juce::String describeFailureAtQuit (const juce::File& settingsFile);

private:
    bool told = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsSaveWarning)
};
