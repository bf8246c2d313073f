#pragma once

#include "app/setup/TestPatternComponent.h"
#include "app/setup/MainTitleLookAndFeel.h"
#include "lookandfeel/PageTooltipWindow.h"

/** The "Hardware Test Patterns" window: a separate desktop window with only a close button, hidden until asked for. */
class TestPatternWindow : public juce::DocumentWindow
{
public:
    TestPatternWindow();
    ~TestPatternWindow() override;

    /** Calls the close hook (which takes the hardware out of test mode), then hides the window. */
    void closeButtonPressed() override;

    /** Puts the window on the desktop while it shows and takes it off while it is hidden. */
    void visibilityChanged() override;

    TestPatternComponent& getContent() noexcept  { return *content; }

    /** Called when the window is closed; installed by the main component. */
    std::function<void()> onClose;

private:
    MainTitleLookAndFeel titleLookAndFeel;
    TestPatternComponent* content = nullptr;
    PageTooltipWindow tooltips { *this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPatternWindow)
};
