/*
 * Builds the twelve "SET ALL" buttons from the specs table and lays them out as a grid of three
 * rows and four columns. Each click ends in a message to the hardware controller, if one is
 * connected. Mode buttons call sendMode with a zone mask and a mode number. The fourth column adds
 * 1 to its mode while latchSelected is set. The link button flips linked and sends it to register
 * 36.
 */
#include "mixview/WideAutomationPanel.h"

#include "link/MidiController.h"

namespace
{
    // Bit 1 is the large faders and bit 2 their cuts; TRIM uses mask 3 to cover both.
    constexpr int largeFaderMask = 1, largeCutMask = 2, trimMask = largeFaderMask | largeCutMask;
    constexpr int linkRegister = 36;

    const juce::Colour offColour (0xff888888), writeColour (0xffff0000), readColour (0xff00ff00),
                       latchColour (0xff00aaff), touchColour (0xffff8800), linkColour (0xff7b2b80);

    struct ButtonSpec
    {
        const char* top;
        const char* bottom;
        juce::Colour accent;
        int zoneMask, mode;           // the fourth column adds 1 for LATCH to its TOUCH mode
    };

    // Entry i describes button i, so this table must stay in the order of ButtonIndex.
    const ButtonSpec specs[WideAutomationPanel::numButtons] =
    {
        { "MUTES",    "OFF",          offColour,   largeCutMask,   0 },
        { "MUTES",    "WRITE",        writeColour, largeCutMask,   1 },
        { "MUTES",    "READ",         readColour,  largeCutMask,   2 },
        { "MUTES",    "LATCH",        latchColour, largeCutMask,   3 },
        { "FADERS",   "OFF",          offColour,   largeFaderMask, 0 },
        { "FADERS",   "WRITE",        writeColour, largeFaderMask, 1 },
        { "FADERS",   "READ",         readColour,  largeFaderMask, 2 },
        { "FADERS",   "LATCH",        latchColour, largeFaderMask, 3 },
        { "UNLINKED", "MUTE & FADER", linkColour,  0,              0 },
        { "TRIM",     "WRITE",        writeColour, trimMask,       5 },
        { "TRIM",     "READ",         readColour,  trimMask,       6 },
        { "TRIM",     "LATCH",        latchColour, trimMask,       7 },
    };

    // Indices 3, 7 and 11 (mutesLatch, fadersLatch, trimLatch) form the fourth column.
    bool isFourthColumn (int index) noexcept   { return index % 4 == 3; }
}

WideAutomationPanel::WideAutomationPanel (HardwareLinkHandle hardwareLink)
    : link (std::move (hardwareLink))
{
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& spec = specs[i];
        auto button = std::make_unique<TwoLineButton> (spec.top, spec.bottom, spec.accent);

        // The link button is tested first; it is index 8, in the first column.
        if (i == linkToggle)
            button->onClick = [this] { toggleLink(); };
        else if (isFourthColumn (i))
            button->onClick = [this, i] { sendMode (specs[i].zoneMask, specs[i].mode + (latchSelected ? 1 : 0)); };
        else
            button->onClick = [this, i] { sendMode (specs[i].zoneMask, specs[i].mode); };

        addAndMakeVisible (*button);
        buttons[(size_t) i] = std::move (button);
    }
}

WideAutomationPanel::~WideAutomationPanel()
{
    // The buttons are destroyed in the reverse of the order they were made in.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        it->reset();
}

void WideAutomationPanel::sendMode (int zoneMask, int mode)
{
    if (auto* controller = link.get())
        controller->sendZoneAutomationModeGlobal ((juce::uint8) zoneMask, (juce::uint8) mode);
}

void WideAutomationPanel::toggleLink()
{
    auto* controller = link.get();

    // Without a controller the click changes nothing, so the display never shows a link that was
    // not sent.
    if (controller == nullptr)
        return;

    // showLinked updates linked first, so the value sent is the new state: 1 for linked, 0 for
    // unlinked.
    showLinked (! linked);
    controller->sendConfigUpdate (linkRegister, linked ? 1 : 0);
}

void WideAutomationPanel::showLinked (bool isLinked)
{
    linked = isLinked;
    auto& button = *buttons[linkToggle];
    button.setToggleState (linked, juce::dontSendNotification);
    // Only the upper line changes; the lower "MUTE & FADER" stays.
    button.topText = linked ? "LINKED" : "UNLINKED";
    button.repaint();
}

void WideAutomationPanel::setLatchSelected (bool latch)
{
    latchSelected = latch;

    for (auto index : { mutesLatch, fadersLatch, trimLatch })
    {
        auto& button = *buttons[(size_t) index];
        button.bottomText = latch ? "LATCH" : "TOUCH";
        button.accentColour = latch ? latchColour : touchColour;
        button.repaint();
    }
}

void WideAutomationPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff292929));
}

void WideAutomationPanel::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Four buttons take 4 / 4.42 of the width and the rest makes four equal gaps, with half a gap
    // at the left edge. Example: w = 442 gives bw = 100, gx = 10.5, sx = 110.5 and x0 = 5.25.
    const auto bw = w / 4.42f;
    const auto bh = h / 3.8f;
    const auto gx = (w - 4.0f * bw) * 0.25f;
    const auto sx = bw + gx;
    const auto x0 = gx * 0.5f;
    // Example: h = 380 gives bh = 100, gy ≈ 26.7 and y0 ≈ 15.3.
    const auto gy = (h - 3.0f * bh) / 3.0f;
    const auto sy = gy + bh;
    const auto y0 = gy * 0.5f + 2.0f;

    for (int i = 0; i < numButtons; ++i)
    {
        // Button i goes to column i % 4 and row i / 4.
        const auto column = (float) (i % 4);
        const auto row = (float) (i / 4);
        buttons[(size_t) i]->setBounds ((int) (column * sx + x0), (int) (row * sy + y0), (int) bw, (int) bh);
    }
}
