/*
 * Lays out six two-line buttons in a two-by-three grid, two of which, GROUPS and LINKS, drive the
 * hardware mode. A click only writes an enter or leave value to register 38 through the link.
 * groupLinkMode changes only when showReportedMode receives a different report, and
 * updateButtonStates then relabels, lights and enables the two buttons from it.
 */
#include "mixview/GroupsLinksPanel.h"

#include "link/MidiController.h"

namespace
{
    constexpr int groupLinkRegister = 38;
    // These are the values written to register 38: leave ends whichever mode is on, and the other
    // two enter group mode or link mode.
    constexpr int leave = 0, enterGroups = 1, enterLinks = 2;
    const juce::Colour tealColour (0xff00cccc);
}

GroupsLinksPanel::GroupsLinksPanel (HardwareLinkHandle hardwareLink)
    : link (std::move (hardwareLink))
{
    auto make = [this] (std::unique_ptr<TwoLineButton>& button, const juce::String& top, const juce::String& bottom, juce::Colour accent)
    {
        button = std::make_unique<TwoLineButton> (top, bottom, accent);
        button->setColour (juce::ComboBox::outlineColourId, tealColour);
        addAndMakeVisible (*button);
    };

    make (groupsButton, {}, "GROUPS", juce::Colours::white);
    make (linksButton, {}, "LINKS", juce::Colours::white);
    make (previousButton, "PREVIOUS", juce::String::fromUTF8 ("\xe2\x86\x90"), juce::Colours::white);
    make (nextButton, "NEXT", juce::String::fromUTF8 ("\xe2\x86\x92"), juce::Colours::white);
    make (tempGroupsButton, "TEMP", "GROUPS", tealColour);
    make (tempLinksButton, "TEMP", "LINKS", tealColour);

    groupsButton->onClick = [this]
    {
        if (auto* controller = link.get())
            controller->sendConfigUpdate (groupLinkRegister, groupLinkMode == 1 ? leave : enterGroups);
    };

    linksButton->onClick = [this]
    {
        if (auto* controller = link.get())
            controller->sendConfigUpdate (groupLinkRegister, groupLinkMode == 2 ? leave : enterLinks);
    };

    updateButtonStates();
}

GroupsLinksPanel::~GroupsLinksPanel()
{
    // Resetting the buttons here, before any member is destroyed, keeps every button, whose click
    // handlers use link, from outliving it; link is declared after them and would otherwise be
    // destroyed first.
    tempLinksButton.reset();
    tempGroupsButton.reset();
    nextButton.reset();
    previousButton.reset();
    linksButton.reset();
    groupsButton.reset();
}

void GroupsLinksPanel::showReportedMode (juce::uint32 value)
{
    // Only the low two bits count: a value of 5 gives mode 1, while a value of 7 gives 3 and is
    // ignored.
    const auto mode = (juce::uint8) (value & 3);

    if (mode > 2 || mode == groupLinkMode)
        return;

    groupLinkMode = mode;
    updateButtonStates();
}

void GroupsLinksPanel::updateButtonStates()
{
    // The lit button reads EXIT and is always enabled, so the mode can be left even after the hardware
    // went straight from one mode to the other while that button was disabled. While one mode is on,
    // the other mode's button is disabled.
    const bool aModeIsOn = groupLinkMode == 1 || groupLinkMode == 2;

    auto show = [this, aModeIsOn] (TwoLineButton& button, int ownMode, const juce::String& text)
    {
        const bool lit = groupLinkMode == ownMode;
        button.bottomText = lit ? juce::String ("EXIT") : text;
        button.setToggleState (lit, juce::dontSendNotification);
        // E.g. in mode 1, GROUPS reads EXIT and is lit and enabled while LINKS is unlit and
        // disabled; in mode 0 both are enabled and keep their own labels.
        button.setEnabled (lit || ! aModeIsOn);
        button.repaint();
    };

    show (*groupsButton, 1, "GROUPS");
    show (*linksButton, 2, "LINKS");

    repaint();
}

void GroupsLinksPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff292929));
}

void GroupsLinksPanel::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto bh = h / 3.8f;
    const auto bw = w / 2.21f;
    // Each column is w / 2.21 wide, and gx is half the space the two columns leave, so each outer
    // margin is gx / 2: at w 300, bw is 135.7, x0 is 7.1 and x1 is 157.1.
    const auto gx = (w - 2.0f * bw) * 0.5f;
    const auto gy = (h - 3.0f * bh) / 3.0f;
    const auto x0 = gx * 0.5f;
    const auto x1 = x0 + bw + gx;
    const auto y0 = gy * 0.5f + 2.0f;
    const auto y1 = y0 + bh + gy;
    const auto y2 = y0 + 2.0f * (gy + bh);

    auto place = [&] (TwoLineButton& button, float x, float y)
    {
        button.setBounds ((int) x, (int) y, (int) bw, (int) bh);
    };

    place (*groupsButton, x0, y0);
    place (*linksButton, x1, y0);
    place (*previousButton, x0, y1);
    place (*nextButton, x1, y1);
    place (*tempGroupsButton, x0, y2);
    place (*tempLinksButton, x1, y2);
}
