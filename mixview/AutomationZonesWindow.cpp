/*
 * Shows one column per automation zone, each with a caption, a button for every mode it offers
 * and, for the two cut zones, a LINK toggle. A mode press sends a global zone command through the
 * hardware link, a LINK click writes register 36 or 37, and showReportedLink sets the toggles from
 * the hardware. Unless the system type is 7, only Large Fader and Large Fader Cut are shown and
 * laid out.
 */
#include "mixview/AutomationZonesWindow.h"

#include "link/MidiController.h"

namespace
{
    struct ModeSpec
    {
        const char* caption;
        juce::uint32 colour;
    };

    const ModeSpec modeSpecs[AutomationZonesWindow::numModes] =
    {
        { "OFF",   0xff888888 },
        { "WRITE", 0xffff0000 },
        { "READ",  0xff00ff00 },
        { "TOUCH", 0xffffaa00 },
        { "LATCH", 0xff00aaff },
        { "T.WR",  0xffaa0000 },
        { "T.RD",  0xff00aa00 },
        { "T.TC",  0xffcc8800 },
        { "T.LT",  0xff0088cc },
    };

    // The index is also the mode byte sent, as each button passes its own index to
    // queueZoneCommands.
    enum ModeIndex { modeOff, modeWrite, modeRead, modeTouch, modeLatch, modeTrimWrite, modeTrimRead, modeTrimTouch, modeTrimLatch };

    // Touch needs touch, the trim modes need trim, trim touch needs both, and Off, Write, Read and
    // Latch are always offered: Small Fader, trim without touch, gets seven buttons, all but TOUCH
    // and T.TC.
    bool offersMode (int mode, bool hasTouch, bool hasTrim) noexcept
    {
        switch (mode)
        {
            case modeTouch:                                         return hasTouch;
            case modeTrimWrite: case modeTrimRead: case modeTrimLatch: return hasTrim;
            case modeTrimTouch:                                     return hasTrim && hasTouch;
            default:                                                return true;
        }
    }

    struct ZoneSpec
    {
        const char* caption;
        bool hasTouch, hasTrim;
        int linkRegister;             // 0: no LINK toggle
        const char* linkTooltip;
    };

    // Entry z becomes zone z by a cast; linkRegister is the register the zone's LINK toggle
    // writes.
    const ZoneSpec zoneSpecs[AutomationZonesWindow::numZones] =
    {
        { "Large Fader",     true,  true,  0,  nullptr },
        { "Large Fader Cut", false, false, 36, "Link Large Fader and Large Fader Cut automation zones" },
        { "Small Fader",     false, true,  0,  nullptr },
        { "Small Fader Cut", false, false, 37, "Link Small Fader and Small Fader Cut automation zones" },
        { "Soft Switches",   false, false, 0,  nullptr },
    };

    constexpr int largeLinkReport = 4, smallLinkReport = 5;
}

//==============================================================================
AutomationZonesWindow::ZoneControl::ZoneControl (AutomationZone z, juce::String n, bool touchOffered, bool trimOffered)
    : zone (z), name (std::move (n)), hasTouch (touchOffered), hasTrim (trimOffered)
{
}

AutomationZonesWindow::ZoneControl::~ZoneControl()
{
    linkButton.reset();

    for (auto it = modeButtons.rbegin(); it != modeButtons.rend(); ++it)
        it->reset();

    label.reset();
}

//==============================================================================
AutomationZonesWindow::AutomationZonesWindow (HardwareLinkHandle hardwareLink)
    : link (std::move (hardwareLink))
{
    createZoneControls();
}

AutomationZonesWindow::~AutomationZonesWindow()
{
    // Queued commands go first, so a timer tick finds nothing left to send.
    pendingCommands.clear();

    while (! zoneControls.empty())
        zoneControls.pop_back();

    stopTimer();
}

void AutomationZonesWindow::createZoneControls()
{
    for (int z = 0; z < numZones; ++z)
    {
        const auto& spec = zoneSpecs[z];
        const auto zone = (AutomationZone) z;
        auto control = std::make_unique<ZoneControl> (zone, spec.caption, spec.hasTouch, spec.hasTrim);

        control->label = std::make_unique<juce::Label>();
        control->label->setText (control->name, juce::dontSendNotification);
        control->label->setJustificationType (juce::Justification::centredLeft);
        control->label->setColour (juce::Label::textColourId, juce::Colours::white);
        control->label->setFont (juce::Font (16.0f));
        addAndMakeVisible (*control->label);

        // Buttons are stored at their mode index, leaving null slots for modes not offered;
        // setSystemType and resized skip those.
        for (int mode = 0; mode < numModes; ++mode)
        {
            if (! offersMode (mode, spec.hasTouch, spec.hasTrim))
                continue;

            auto button = std::make_unique<ZoneModeButton> (modeSpecs[mode].caption, juce::Colour (modeSpecs[mode].colour));
            button->onClick = [this, zone, mode]
            {
                if (link.get() != nullptr)
                    queueZoneCommands (zone, (juce::uint8) mode);
            };
            addAndMakeVisible (*button);
            control->modeButtons[(size_t) mode] = std::move (button);
        }

        if (spec.linkRegister != 0)
        {
            auto button = std::make_unique<juce::TextButton> ("LINK");
            button->setClickingTogglesState (true);
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3a3a));
            button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00aa00));
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
            button->setToggleState (true, juce::dontSendNotification);
            button->setTooltip (spec.linkTooltip);
            // The register, 36 or 37, is what linkClicked maps back to its cut zone.
            button->onClick = [this, reg = spec.linkRegister] { linkClicked (reg); };
            addAndMakeVisible (*button);
            control->linkButton = std::move (button);
        }

        zoneControls.push_back (std::move (control));
    }
}

juce::TextButton* AutomationZonesWindow::getLinkButton (AutomationZone cutZone) const
{
    for (auto& control : zoneControls)
        if (control->zone == cutZone && control->linkButton != nullptr)
            return control->linkButton.get();

    return nullptr;
}

void AutomationZonesWindow::linkClicked (int reg)
{
    auto* controller = link.get();

    if (controller == nullptr)
        return;

    // Register 36 is Large Fader Cut's, any other Small Fader Cut's; the click has already flipped
    // the toggle, so the value sent is the new state, 1 for on.
    if (auto* button = getLinkButton (reg == 36 ? LargeFaderCut : SmallFaderCut))
        controller->sendConfigUpdate ((juce::uint8) reg, button->getToggleState() ? 1 : 0);
}

void AutomationZonesWindow::showReportedLink (int reg, juce::uint32 value)
{
    if (reg != largeLinkReport && reg != smallLinkReport)
        return;

    // Set without notification, so showing a report writes nothing back to the hardware.
    if (auto* button = getLinkButton (reg == largeLinkReport ? LargeFaderCut : SmallFaderCut))
        button->setToggleState (value != 0, juce::dontSendNotification);
}

//==============================================================================
void AutomationZonesWindow::queueZoneCommands (AutomationZone zone, juce::uint8 mode)
{
    // A press drops whatever is still queued, so only the latest mode is sent, at once.
    pendingCommands.clear();
    pendingCommands.push_back ({ zone, mode });
    processNextZoneCommand();
}

void AutomationZonesWindow::processNextZoneCommand()
{
    if (pendingCommands.empty())
    {
        stopTimer();
        return;
    }

    const auto command = pendingCommands.front();
    pendingCommands.pop_front();

    // The zone's bit in a one-byte mask: Small Fader (2) gives 0x04.
    if (auto* controller = link.get())
        controller->sendZoneAutomationModeGlobal ((juce::uint8) ((1 << command.zone) & 0xFF), command.mode);

    // Any further command goes out 50 ms later through timerCallback.
    if (! pendingCommands.empty())
        startTimer (50);
}

void AutomationZonesWindow::timerCallback()
{
    // Stopped first so each tick sends one command; processNextZoneCommand restarts the timer
    // while more wait.
    stopTimer();
    processNextZoneCommand();
}

//==============================================================================
void AutomationZonesWindow::setSystemType (juce::uint8 type)
{
    if (type == systemType)
        return;

    systemType = type;

    for (auto& control : zoneControls)
    {
        // Type 7 shows all five zones; any other only the zones not past Large Fader Cut.
        const bool visible = type == 7 || control->zone <= LargeFaderCut;

        control->label->setVisible (visible);

        for (auto& button : control->modeButtons)
            if (button != nullptr)
                button->setVisible (visible);

        if (control->linkButton != nullptr)
            control->linkButton->setVisible (visible);
    }

    resized();
    repaint();
}

void AutomationZonesWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colour (0xff333333));

    const int n = columnCount();
    const int cw = getWidth() / n;

    for (int k = 1; k < n; ++k)
        g.fillRect (k * cw, 0, 1, getHeight());
}

void AutomationZonesWindow::resized()
{
    const int W = getWidth(), H = getHeight();
    const int n = columnCount();
    // One scale for both axes, the smaller of width over 174 units per column and height over 250:
    // two columns in 696 by 250 give min(2, 1) = 1.
    const auto s = juce::jmin ((float) W / (174.0f * (float) n), (float) H / 250.0f);
    auto scaled = [s] (float v) { return (int) (v * s); };

    const int m = scaled (10), c = scaled (20), b = scaled (32), gap = scaled (4), l = scaled (24);
    const int tw = scaled (44), tg = scaled (3), p = scaled (6), q = scaled (8);

    const int cw = W / n;
    // Inner width is the column less both margins, never negative; trim buttons take up to tw and
    // a gap up to tg, the left buttons the rest: at scale 1 and cw 174, iw 154, trim 44, left 107.
    const int iw = juce::jmax (0, cw - 2 * m);
    const int trimWidth = juce::jmin (tw, iw);
    const int leftWidth = iw - trimWidth - juce::jmin (tg, iw - trimWidth);

    int column = 0;

    for (auto& control : zoneControls)
    {
        if (systemType != 7 && control->zone > LargeFaderCut)
            continue;

        const int x = column * cw + m;
        // a is the height still free, less the LINK strip at the bottom; each later step takes at
        // most what remains, so a short window gets zero-height buttons rather than overflowing.
        int a = juce::jmax (0, H - (q + 2 * p));
        a -= juce::jmin (p + l, a);
        int y = q + p;

        const int captionHeight = juce::jmin (c, a);
        control->label->setBounds (x, y, iw, captionHeight);
        control->label->setFont (juce::Font (0.75f * (float) c));
        y += captionHeight;
        a -= captionHeight;

        auto placeRow = [&] (int leftMode, int trimMode)
        {
            // Each row is a gap then a button up to b tall; the trim button sits at the right, and
            // the left button narrows only when the zone has trim and the row a trim partner.
            const int d = juce::jmin (gap, a);
            y += d;
            a -= d;
            const int h = juce::jmin (b, a);

            auto* trimButton = trimMode >= 0 ? control->modeButtons[(size_t) trimMode].get() : nullptr;

            if (control->hasTrim && trimButton != nullptr)
                trimButton->setBounds (x + iw - trimWidth, y, trimWidth, h);

            if (auto* left = control->modeButtons[(size_t) leftMode].get())
                left->setBounds (x, y, control->hasTrim && trimMode >= 0 ? leftWidth : iw, h);

            y += h;
            a -= h;
        };

        placeRow (modeOff, -1);
        placeRow (modeWrite, modeTrimWrite);
        placeRow (modeRead, modeTrimRead);

        if (control->hasTouch)
            placeRow (modeTouch, modeTrimTouch);

        placeRow (modeLatch, modeTrimLatch);

        // The toggle straddles the divider between a fader's column and its cut column: from a
        // third into column 0 for Large Fader Cut or column 2 for Small Fader Cut, a column and a
        // third wide, in the bottom strip.
        if (control->linkButton != nullptr)
            control->linkButton->setBounds (cw / 3 + (control->zone == LargeFaderCut ? 0 : 2 * cw),
                                            H - (p + l), cw + cw / 3, l);

        // Only placed zones advance the column, so hidden zones leave no gap.
        ++column;
    }
}
