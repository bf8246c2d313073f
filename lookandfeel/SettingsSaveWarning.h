#pragma once

#include <juce_core/juce_core.h>

/**
    Tells the user that a settings file could not be written, and why, so that a projects folder, project,
    window size or bank order that the next start will not find is not lost without a word.

    The main window saves its size at every step of a live resize, so one failure can repeat dozens of times a
    second: the box comes once, at the first failed save, and not again until a save of the file has worked, after
    which a new failure is told again. The box names the file, and where its link leads when it is one, and the
    reason the system gave. It opens a moment after the failed save (through the message loop), so a failure while
    the main window is still being built shows above that window, not behind it. Message thread only.
*/
class SettingsSaveWarning
{
public:
    /** What the file holds and what a failed save of it costs, in the box's words. */
    struct Wording
    {
        /** What could not be written, as the box's text begins ("The settings"). */
        const char* what;
        /** What the user is left with, after the reason. */
        const char* notKept;
    };

    /** The main settings file: every setting of it. */
    static const Wording settings;

    /** The mix view's file: the bank order just arranged, which the screen goes on showing. */
    static const Wording bankOrder;

    explicit SettingsSaveWarning (const Wording& wording = settings)  : wording (wording) {}

    /** Notes how a save of the owner's settings file went; the first failure since the start, or since a save that
        worked, is told, naming the file and why it failed (empty when nothing says). */
    void noteSave (const juce::File& settingsFile, bool written, const juce::String& whyNotWritten = {});

    /** True from a told failure until a save works again. */
    bool hasToldFailure() const noexcept    { return told; }

    /** The box's title. */
    static constexpr const char* title = "Settings Not Saved";

    /** What the box says: the file that could not be written (and where its link leads), why, and what that costs. */
    static juce::String describeFailure (const juce::File& settingsFile, const juce::String& whyNotWritten,
                                         const Wording& wording = settings);

    /** The line standard error gets when the save as the program quits fails, where no box can be answered. */
    static juce::String describeFailureAtQuit (const juce::File& settingsFile, const juce::String& whyNotWritten);

private:
    const Wording& wording;
    bool told = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsSaveWarning)
};
