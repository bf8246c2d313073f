#pragma once

#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

/** The orange-on-dark button colours of the top menu, also used for the setup page's admin buttons. */
class TopMenuLookAndFeel : public BrisvaneBtnLookAndFeel
{
public:
    TopMenuLookAndFeel();
    ~TopMenuLookAndFeel() override = default;
};
