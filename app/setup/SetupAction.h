#pragma once

#include <juce_core/juce_core.h>

class SetupViewComponent;
struct PageAction;

/**
    What the main component does for one action code of the setup page: the register it writes
    (queued or direct), the page it switches to and the windows, captions and settings it changes.

    The steps run in this order: the register write, the firmware page's preparation, the page switch,
    the layout editor, the windows, the caption and console type, and last the redraw.
*/
struct SetupAction
{
    enum class Write
    {
        none,
        queued,     /**< appended to the configuration queue, which sends it on its timer with the whole value */
        direct      /**< sent at once with the whole value */
    };

    Write write = Write::none;
    int registerNumber = 0;
    juce::uint32 value = 0;

    /** Page to switch to: 0 (MIX VIEW), 8 (the mix view with no tab lit) or 10 (the firmware page); -1 for none. */
    int pageNumber = -1;

    /** The firmware page is prepared for opening before the switch to page 10. */
    bool prepareFirmwarePage = false;

    /** The mix view's large-fader panel enters its bank-order edit mode. */
    bool enterEditMode = false;

    bool showCalibrationWindow = false;
    bool showTestPatternWindow = false;

    /** When not empty, the new caption of button 37. */
    juce::String unityGainCaption;

    /** When not empty, the recall console type to set and save ("J" or "K"). */
    juce::String recallConsoleType;

    /** The shown page is drawn again at the end. */
    bool redraw = false;

    /** The action for the code the page stored last, reading the number value, slider 0 and buttons 37 and 38 from it. */
    static SetupAction forCode (int actionCode, const SetupViewComponent& page);

    /** The action for one queued action of the page, with the values it carried; a value it lacks is read off the page. */
    static SetupAction forAction (const PageAction& action, const SetupViewComponent& page);

    /** The same, from the values read off the page. */
    static SetupAction forCode (int actionCode, int numberValue, double faderNoiseValue,
                                bool unityGainOn, const juce::String& consoleCaption);
};
