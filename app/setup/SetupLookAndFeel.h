#pragma once

#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

/** The setup page's row buttons: light grey text on dark grey, dark green while lit. */
class SetupLookAndFeel : public BrisvaneBtnLookAndFeel
{
public:
    SetupLookAndFeel();
    ~SetupLookAndFeel() override = default;
};
