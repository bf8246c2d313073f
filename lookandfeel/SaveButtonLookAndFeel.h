#pragma once

#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

/** Orange text and outline on black, the look of the save buttons. */
class SaveButtonLookAndFeel : public BrisvaneBtnLookAndFeel
{
public:
    SaveButtonLookAndFeel();
    ~SaveButtonLookAndFeel() override = default;
};
