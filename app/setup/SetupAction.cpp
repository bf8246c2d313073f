/*
 * Translates a setup page action code, plus the values that code needs, into a SetupAction that
 * the main component carries out. Both page-based entry points gather the number value, the fader
 * noise slider (5.0 if no slider exists), the unity gain toggle and the console caption, and pass
 * them to the value-based forCode. The switch in that forCode holds the whole mapping. Queued
 * writes keep only the low eight bits of their value.
 */
#include "app/setup/SetupAction.h"
#include "app/setup/SetupViewComponent.h"

namespace
{
    SetupAction registerWrite (SetupAction::Write write, int registerNumber, juce::uint32 value)
    {
        SetupAction action;
        action.write = write;
        action.registerNumber = registerNumber;
        action.value = value;
        return action;
    }

    SetupAction queued (int registerNumber, juce::uint32 value)
    {
        // Only the low byte is kept: a value of 300 would be queued as 44.
        return registerWrite (SetupAction::Write::queued, registerNumber, value & 0xff);
    }

    SetupAction redrawOnly()
    {
        SetupAction action;
        action.redraw = true;
        return action;
    }
}

SetupAction SetupAction::forCode (int actionCode, const SetupViewComponent& page)
{
    return forCode (actionCode, page.numberValue, page.sliders.isEmpty() ? 5.0 : page.sliders[0]->getValue(),
                    page.getBtnToggleState (37), page.buttons[38]->getButtonText());
}

SetupAction SetupAction::forAction (const PageAction& action, const SetupViewComponent& page)
{
    const auto& values = action.params;
    // Values stored when the action was raised take precedence, so the action reflects the page as
    // it was at the click, not as it is when the queue is drained.
    return forCode (action.code,
                    values.getWithDefault ("numberValue", page.numberValue),
                    values.getWithDefault ("faderNoise", page.sliders.isEmpty() ? 5.0 : page.sliders[0]->getValue()),
                    values.getWithDefault ("unityGain", page.getBtnToggleState (37)),
                    values.getWithDefault ("consoleCaption", page.buttons[38]->getButtonText()).toString());
}

SetupAction SetupAction::forCode (int code, int numberValue, double faderNoiseValue,
                                  bool unityGainOn, const juce::String& consoleCaption)
{
    switch (code)
    {
        case -1:                    return queued (86, (juce::uint32) numberValue);
        case 0: case 1: case 2: case 3: case 4:
                                    // Codes in a run select consecutive values of one register:
                                    // code 6 queues 1 to register 81, and code 14 queues 1 to
                                    // register 84.
                                    return queued (80, (juce::uint32) code);
        case 5: case 6: case 7:     return queued (81, (juce::uint32) (code - 5));
        case 8: case 9:             return queued (87, (juce::uint32) (code - 8));
        // The values 3, 2 and 0 are the ones updateSetupPage lights buttons 10, 11 and 12 for.
        case 10:                    return queued (83, 3);
        case 11:                    return queued (83, 2);
        case 12:                    return queued (83, 0);
        case 13: case 14:           return queued (84, (juce::uint32) (code - 13));
        case 15: case 16: case 17:  return queued (35, (juce::uint32) (code - 15));
        // Motor on and off bypass the queue and are sent at once, unmasked.
        case 18:                    return registerWrite (Write::direct, 109, 1);
        case 19:                    return registerWrite (Write::direct, 109, 0);
        case 22:                    return queued (110, 1);
        case 23:                    return queued (110, 0);
        case 25:                    return queued (119, (juce::uint32) (int) faderNoiseValue);
        case 26: case 27:           return queued (111, (juce::uint32) (code - 26));
        case 30:                    return queued (95, 1);

        case 31:
        {
            auto action = redrawOnly();
            action.prepareFirmwarePage = true;
            action.pageNumber = 10;
            return action;
        }

        case 33: case 39:
        {
            auto action = redrawOnly();
            action.pageNumber = 0;
            action.enterEditMode = true;
            return action;
        }

        case 35:
        {
            auto action = redrawOnly();
            action.showCalibrationWindow = true;
            return action;
        }

        case 36:
        {
            auto action = queued (91, 1);
            action.pageNumber = 8;
            action.redraw = true;
            return action;
        }

        case 37:
        {
            SetupAction action;
            action.unityGainCaption = unityGainOn ? "Unity Gain ENABLED" : "Unity Gain DISABLED";
            return action;
        }

        case 38:
        {
            SetupAction action;
            // The caption is read after button 38's click has flipped it, so "Console: K" yields K
            // and any caption without a K yields J.
            action.recallConsoleType = consoleCaption.contains ("K") ? "K" : "J";
            return action;
        }

        case 40:
        {
            auto action = redrawOnly();
            action.showTestPatternWindow = true;
            return action;
        }

        case 20: case 21: case 24: case 28: case 29:
            return {};

        default:
            // Unlisted codes from 32 up, including the touch threshold slider's 41, only redraw;
            // unlisted codes below 32 do nothing.
            return code >= 32 ? redrawOnly() : SetupAction();
    }
}
