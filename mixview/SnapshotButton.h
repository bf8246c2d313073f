#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    The one button of the scene panel: a scene slot, a page (A to H and the utility page) or an action
    (SAVE, ERASE, UNDO). It paints itself from the flags the panel writes, acts at the press, reports
    double-clicks and blinks while its mode is on.
*/
class SnapshotButton : public juce::TextButton,
                       public juce::Timer
{
public:
    enum Type
    {
        Slot = 0,
        Page = 1,
        Action = 2
    };

    SnapshotButton (Type type, const juce::String& caption, juce::Colour colour);
    ~SnapshotButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Starts the blink timer at this interval, unless it already blinks. */
    void startBlinking (int intervalMs);

    /** Stops blinking and repaints. */
    void stopBlinking();

    /** The colour of an action button's outline and blink: "SAVE" green, "ERASE" red, "UNDO" amber. */
    juce::Colour getActionColour() const;

    std::function<void (SnapshotButton*)> onMouseEnter;
    std::function<void (SnapshotButton*)> onMouseExit;
    std::function<void (SnapshotButton*)> onDoubleClick;

    Type buttonType;
    /** The caption colour of an action button. */
    juce::Colour labelColour;
    /** The outline of a page without data; the action colour of any other caption. */
    juce::Colour outlineColour { 0xff50f050 };
    bool hasData = false;
    bool isSelected = false;
    bool isBlinking = false;
    bool flashOn = true;
    bool isUtility = false;

    /** One blink step: the other phase, repainted. */
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotButton)
};
