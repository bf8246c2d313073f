/*
 * Shows six automation-mode buttons and keeps two selected modes, a large one and a small one; the
 * buttons light the one in view. The small set is shown only while the system type is 7 and Shift
 * is held, tracked through mouse entry and modifier changes. A click sends the chosen mode to the
 * controller's large or small mode register, depending on the set in view, then stores it. Modes
 * the controller reports on registers 2 and 3 update the stored values without sending anything
 * back.
 */
#include "mixview/StatusButtonPanel.h"

#include "link/MidiController.h"

namespace
{
    struct ModeSpec
    {
        const char* first;
        const char* second;
        const char* subtitle;
        juce::uint32 accent;
    };

    // Each row's index is the mode value sent to and reported by the controller, 0..5.
    const ModeSpec modeSpecs[StatusButtonPanel::numModes] =
    {
        { "READ", "TOUCH", "TRIM",   0xff00aa00 },
        { "READ", "WRITE", "TRIM",   0xff00aa00 },
        { "READ", "TOUCH", "ABS",    0xffaa0000 },
        { "READ", "WRITE", "ABS",    0xffaa0000 },
        { "OFF",  "READ",  "REVIEW", 0xffaaaa00 },
        { "OFF",  "WRITE", "REVIEW", 0xffaaaa00 },
    };

    constexpr int largeModeRegister = 34, smallModeRegister = 35;
    constexpr int largeReportRegister = 2, smallReportRegister = 3;
}

StatusButtonPanel::StatusButtonPanel (HardwareLinkHandle hardwareLink)
    : link (std::move (hardwareLink))
{
    for (int k = 0; k < numModes; ++k)
    {
        auto button = std::make_unique<GlobalModeToggleButton> (modeSpecs[k].first, modeSpecs[k].second);
        button->subtitle = modeSpecs[k].subtitle;
        button->accentColour = juce::Colour (modeSpecs[k].accent);
        button->onClick = [this, k] { onToggleModeSelected ((juce::uint8) k); };
        addAndMakeVisible (*button);
        modeButtons[(size_t) k] = std::move (button);
    }

    refreshButtons();
}

StatusButtonPanel::~StatusButtonPanel()
{
    // The buttons are destroyed in reverse creation order, before the panel's own members go.
    for (auto it = modeButtons.rbegin(); it != modeButtons.rend(); ++it)
        it->reset();
}

void StatusButtonPanel::refreshButtons()
{
    // Only the button whose index equals the mode of the set in view is lit.
    const auto shown = showingSmall ? smallMode : largeMode;

    for (int k = 0; k < numModes; ++k)
        modeButtons[(size_t) k]->setToggleState (k == shown, juce::dontSendNotification);
}

void StatusButtonPanel::onToggleModeSelected (juce::uint8 mode)
{
    auto* controller = link.get();

    // Without a controller nothing is sent, and the stored mode stays as it was.
    if (controller == nullptr)
        return;

    if (showingSmall)
    {
        controller->sendConfigUpdate (smallModeRegister, mode);
        smallMode = mode;
    }
    else
    {
        controller->sendConfigUpdate (largeModeRegister, mode);
        largeMode = mode;
    }

    refreshButtons();
}

void StatusButtonPanel::updateSfMode (bool showSmall)
{
    // Other system types have only the large set, so Shift is ignored and any small view falls
    // back to large.
    if (systemType != 7)
    {
        if (showingSmall)
        {
            showingSmall = false;
            refreshButtons();
        }

        return;
    }

    if (showSmall == showingSmall)
        return;

    showingSmall = showSmall;
    refreshButtons();

    // The parent repaints too when the view switches.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void StatusButtonPanel::setSystemType (juce::uint8 type)
{
    systemType = type;

    // Leaving type 7 while the small set is shown drops back to the large set at once.
    if (type != 7 && showingSmall)
    {
        showingSmall = false;
        refreshButtons();
    }
}

void StatusButtonPanel::showReportedMode (int reg, juce::uint32 value)
{
    if (reg != largeReportRegister && reg != smallReportRegister)
        return;

    // Only the low byte counts: value 0x0103 on register 3 stores small mode 3, "READ WRITE ABS".
    // Values above 5 name no button and are ignored.
    const auto v = (juce::uint8) (value & 0xFF);
    auto& stored = reg == smallReportRegister ? smallMode : largeMode;

    // An unchanged report leaves the buttons as they are.
    if (v > 5 || v == stored)
        return;

    stored = v;
    refreshButtons();
}

void StatusButtonPanel::mouseEnter (const juce::MouseEvent& e)
{
    updateSfMode (e.mods.isShiftDown());
}

void StatusButtonPanel::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    updateSfMode (modifiers.isShiftDown());
}

void StatusButtonPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colour (0xff333333));
    g.drawRect (getLocalBounds(), 1);
}

void StatusButtonPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The scale is the smaller ratio to a 154 × 230 design, keeping margins, heights and gaps in
    // proportion.
    const auto s = juce::jmin ((float) w / 154.0f, (float) h / 230.0f);
    const int m = (int) (8.0f * s);
    const int bh = (int) (32.0f * s);
    const int gap = (int) (5.0f * s);
    const int areaWidth = juce::jmax (0, w - 2 * m);
    // Gaps and heights are taken from the height left, so the lowest buttons shrink, down to zero,
    // when space runs out. At 154 × 230, 214 px remain after margins, six 32 px buttons and five 5
    // px gaps need 217, and the last button gets 29 px.
    int remaining = juce::jmax (0, h - 2 * m);
    int y = m;

    for (int k = 0; k < numModes; ++k)
    {
        if (k > 0)
        {
            const int skip = juce::jmin (remaining, gap);
            y += skip;
            remaining -= skip;
        }

        const int height = juce::jmin (remaining, bh);
        modeButtons[(size_t) k]->setBounds (m, y, areaWidth, height);
        y += height;
        remaining -= height;
    }
}
