#pragma once

#include "app/setup/ServiceWindow.h"
#include "app/setup/TestPatternComponent.h"
#include "lookandfeel/PageTooltipWindow.h"

/** The "Hardware Test Patterns" window. */
class TestPatternWindow : public ServiceWindow
{
public:
    TestPatternWindow();

    /** Calls the close hook (which takes the hardware out of test mode), then hides the window. */
    void closeButtonPressed() override;

    TestPatternComponent& getContent() noexcept  { return *static_cast<TestPatternComponent*> (getContentComponent()); }

    /** Called when the window is closed; installed by the main component. */
    std::function<void()> onClose;

private:
    PageTooltipWindow tooltips { *this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPatternWindow)
};
