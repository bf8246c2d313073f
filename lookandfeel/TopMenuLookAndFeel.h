#pragma once

#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

/** The top menu's tabs: orange text on near-black when off, white on brown when on, orange outline. */
class TopMenuLookAndFeel : public BrisvaneBtnLookAndFeel
{
public:
    TopMenuLookAndFeel();
    ~TopMenuLookAndFeel() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMenuLookAndFeel)
};
