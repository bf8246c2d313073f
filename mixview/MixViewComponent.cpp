/*
 * Runs the MIX VIEW page: the fader panels, the scene and group popups, the header icon buttons, a
 * mix on/off button, a latch/touch switch and mode panels that are made once a hardware link is
 * set. Each user action goes through raise, which queues its code and parameters on pageActions
 * and sends a change message. Register reports flow the other way, through showRegisterReport, to
 * the panel that shows them. Layout depends on systemType: type 7 shows the zones and status
 * panels, other types show the wide automation and Groups / Links panels.
 */
#include "mixview/MixViewComponent.h"

#include "mixview/TransientWindowHint.h"

#include "BinaryData.h"

namespace
{
    const juce::Colour mixOnColour (0xff00ff00), mixOffColour (0xff888888);

    struct HeaderSpec
    {
        const char* tooltip;
        const char* imageData;
        int imageSize;
    };

    /** Truncates toward zero, as every proportional length of the page is. */
    int truncated (double v) noexcept   { return (int) v; }
}

MixViewComponent::MixViewComponent()
{
    addAndMakeVisible (largeFaderPanel);
    largeFaderPanel.title = "Large Faders";
    largeFaderPanel.addChangeListener (this);
    largeFaderPanel.extendedLayout = true;
    // The panel is laid out as extended until init_UI sets the layout from the system type.
    largeFaderPanel.resized();

    addChildComponent (smallFaderPanel);
    smallFaderPanel.title = "Small Faders";
    smallFaderPanel.extendedLayout = true;
    smallFaderPanel.resized();

    addChildComponent (snapshotManager);
    addChildComponent (groupManager);

    setUpHeaderButtons();

    mixOnOffButton = std::make_unique<TwoLineButton> (juce::String(), "MIX OFF", mixOffColour);
    mixOnOffButton->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
    mixOnOffButton->setToggleState (false, juce::dontSendNotification);
    // The handler only raises 8; applyMixOn sets the button's state, label and colour.
    mixOnOffButton->onClick = [this] { raise (8); };
    addAndMakeVisible (*mixOnOffButton);

    latchTouchToggle = std::make_unique<LatchTouchToggle>();
    latchTouchToggle->onChange = [this] (bool latch)
    {
        // Until the wide panel exists, the choice stays in the toggle, and setMidiController seeds
        // the new panel from isLatchSelected.
        if (wideAutomationPanel != nullptr)
            wideAutomationPanel->setLatchSelected (latch);
    };
    addAndMakeVisible (*latchTouchToggle);

    snapshotManager.onClose = [this] { openPopupPanel (&snapshotManager, scenePanelButton, false); };
    groupManager.onClose = [this] { openPopupPanel (&groupManager, groupPanelButton, false); };

    // The group manager tells the page at once, so each action reaches the core with its own row moves,
    // even when a second click comes before the core has handled the first.
    groupManager.onAction = [this]
    {
        juce::NamedValueSet params;
        params.set ("event", groupManager.actionCode);
        params.set ("groupSteps", groupManager.groupsList.lastDelta);
        params.set ("linkSteps", groupManager.linksList.lastDelta);
        raise (5, std::move (params));
    };

    snapshotManager.addChangeListener (this);

    resized();
}

MixViewComponent::~MixViewComponent()
{
    // The timer stops first so no shift poll runs during teardown. The header buttons then drop
    // the page's look-and-feel before that member is destroyed, because a LookAndFeel must not be
    // deleted while components still use it.
    stopTimer();
    snapshotManager.removeChangeListener (this);
    largeFaderPanel.removeChangeListener (this);

    for (auto* button : headerButtons)
        button->setLookAndFeel (nullptr);
}

void MixViewComponent::setUpHeaderButtons()
{
    const HeaderSpec specs[numHeaderButtons] =
    {
        { "Test Panel",                              BinaryData::bar_graph_png,  BinaryData::bar_graph_pngSize },
        { "Group Panel",                             BinaryData::chain_link_png, BinaryData::chain_link_pngSize },
        { "Scene Panel",                             BinaryData::camera_png,    BinaryData::camera_pngSize },
        { "Timecode Panel",                          BinaryData::stopwatch_png, BinaryData::stopwatch_pngSize },
        { "Console Unity (Hold Shift to Clear all)", BinaryData::unity_disc_png, BinaryData::unity_disc_pngSize },
    };

    // headerButtons takes the order of specs, so the index constants used below and in resized
    // must follow that order.
    for (const auto& spec : specs)
    {
        auto* button = headerButtons.add (new juce::ImageButton());
        addChildComponent (button);
        button->setLookAndFeel (&iconButtonLookAndFeel);
        button->setAlwaysOnTop (true);

        const auto image = juce::ImageCache::getFromMemory (spec.imageData, spec.imageSize);
        // The translucent white overlays lighten the dark square that IconButtonLAF draws for
        // normal, hover and press; the final 0 is the hit-test alpha threshold, so the whole
        // button takes clicks.
        button->setImages (false, true, true,
                           image, 1.0f, juce::Colour (0x11ffffff),
                           image, 1.0f, juce::Colour (0x22ffffff),
                           image, 1.0f, juce::Colour (0x33ffffff),
                           0.0f);
        button->setTooltip (spec.tooltip);
    }

    headerButtons[timecodePanelButton]->onClick = [this] { raise (4); };
    headerButtons[scenePanelButton]->onClick = [this]
    {
        // The scene button toggles its popup, while the group button always opens its own and
        // re-animates it from the button when it is already open.
        const bool open = ! (snapshotManager.isOnDesktop() && snapshotManager.isVisible());
        openPopupPanel (&snapshotManager, scenePanelButton, open);
    };
    headerButtons[groupPanelButton]->onClick = [this] { openPopupPanel (&groupManager, groupPanelButton, true); };
    headerButtons[consoleUnityButton]->onClick = [this] { raise (7); };
}

// Codes raised on this page: 1 for a fader click with channel and switch, 2 for a scene panel
// change, 4 for the timecode button, 5 for a group manager action with its event and row steps, 6
// for a fader change with no channel, 7 for console unity and 8 for a mix on/off click. The change
// message is asynchronous, so the queue keeps each action's own parameters until the listener
// runs.
void MixViewComponent::raise (int code, juce::NamedValueSet params)
{
    actionCode = code;
    pageActions.push (code, std::move (params));
    sendChangeMessage();
}

//==============================================================================
template <typename Panel>
void MixViewComponent::addModePanel (std::unique_ptr<Panel>& panel, float disabledAlpha)
{
    // Each mode panel is made only once and receives the link only at that time; a later link does
    // not reach a panel that already exists.
    if (panel != nullptr)
        return;

    panel = std::make_unique<Panel> (hardwareLink);
    addAndMakeVisible (*panel);
    panel->setEnabled (controlsEnabled);
    // The panel starts in the page's mix state; applyMixOn later uses 0.2 for every panel, so the
    // zones window's 0.4 lasts only until then.
    panel->setAlpha (controlsEnabled ? 1.0f : disabledAlpha);
}

void MixViewComponent::setMidiController (HardwareLinkHandle link)
{
    hardwareLink = std::move (link);

    if (hardwareLink.get() == nullptr)
        return;

    addModePanel (zonesWindow, 0.4f);
    resized();

    addModePanel (statusPanel, 0.2f);
    resized();

    const bool notType7 = systemType != 7;

    // The outer check limits the visibility and latch seeding to the panel's first creation.
    if (groupsLinksPanel == nullptr)
    {
        addModePanel (groupsLinksPanel, 0.2f);
        groupsLinksPanel->setVisible (notType7);
        resized();
    }

    if (wideAutomationPanel == nullptr)
    {
        addModePanel (wideAutomationPanel, 0.2f);
        wideAutomationPanel->setLatchSelected (isLatchSelected());
        wideAutomationPanel->setVisible (notType7);
        resized();
    }
}

void MixViewComponent::init_UI()
{
    const auto t = systemType;

    largeFaderPanel.setVisible (true);
    smallFaderPanel.setVisible (false);
    // Only type 7 uses the extended large-fader layout and initialises the small faders.
    largeFaderPanel.extendedLayout = (t == 7);
    largeFaderPanel.resized();

    for (auto* button : headerButtons)
        button->setVisible (false);

    // Of the header buttons, only the scene button is shown, so resized's left-to-right run places
    // none of the others.
    headerButtons[scenePanelButton]->setVisible (true);

    largeFaderPanel.initializeObjects();

    if (t == 7)
        smallFaderPanel.initializeObjects();

    if (zonesWindow != nullptr)
        zonesWindow->setSystemType (t);

    if (statusPanel != nullptr)
    {
        statusPanel->setSystemType (t);
        statusPanel->setVisible (t == 7);
    }

    if (groupsLinksPanel != nullptr)
        groupsLinksPanel->setVisible (t != 7);

    snapshotManager.setVisible (false);
    snapshotManager.resized();

    resized();
}

void MixViewComponent::applyMixOn (bool on)
{
    // The state is remembered so that mode panels made later by addModePanel start enabled or
    // dimmed to match.
    controlsEnabled = on;

    mixOnOffButton->setToggleState (on, juce::dontSendNotification);
    mixOnOffButton->bottomText = on ? "MIX ON" : "MIX OFF";
    mixOnOffButton->accentColour = on ? mixOnColour : mixOffColour;
    mixOnOffButton->repaint();

    auto apply = [on] (juce::Component* panel)
    {
        if (panel == nullptr)
            return;

        panel->setEnabled (on);
        panel->setAlpha (on ? 1.0f : 0.2f);
    };

    apply (zonesWindow.get());
    apply (wideAutomationPanel.get());
    apply (statusPanel.get());
    apply (groupsLinksPanel.get());

    resized();
}

void MixViewComponent::showRegisterReport (int reg, juce::uint32 value)
{
    switch (reg)
    {
        // Registers 2 and 3 go to the status panel, 4 and 5 to the zones window and 6 to the
        // Groups / Links panel; other registers, and any report that arrives before its panel
        // exists, are dropped.
        case 2: case 3:
            if (statusPanel != nullptr)
                statusPanel->showReportedMode (reg, value);
            break;

        case 4: case 5:
            if (zonesWindow != nullptr)
                zonesWindow->showReportedLink (reg, value);

            // The wide panel's link toggle is the same hardware link as the zones window's first one.
            if (reg == 4 && wideAutomationPanel != nullptr)
                wideAutomationPanel->showLinked (value != 0);
            break;

        case 6:
            if (groupsLinksPanel != nullptr)
                groupsLinksPanel->showReportedMode (value);
            break;

        default:
            break;
    }
}

//==============================================================================
void MixViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &largeFaderPanel)
    {
        // The click's channel and switch go with the action, so a later click cannot change them.
        if (largeFaderPanel.lastEventChannel < 0)
        {
            // A change with no channel, meaning lastEventChannel is below 0, becomes action 6 with
            // no parameters.
            raise (6);
        }
        else
        {
            juce::NamedValueSet params;
            params.set ("channel", largeFaderPanel.lastEventChannel);
            params.set ("switch", largeFaderPanel.lastEventSwitch);
            raise (1, std::move (params));
        }
    }
    else if (source == &snapshotManager)
    {
        // The scene panel queues each of its commands with its own slot; the core drains that queue.
        raise (2);
    }
}

void MixViewComponent::visibilityChanged()
{
    updateShiftPoll();
}

void MixViewComponent::parentHierarchyChanged()
{
    updateShiftPoll();
}

// This is called on visibility and parent changes, so the 50 ms poll runs only while the page is
// on screen.
void MixViewComponent::updateShiftPoll()
{
    // Shift only changes what the page draws, so a hidden page has no reason to look at the key.
    if (! isShowing())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (50);
}

void MixViewComponent::timerCallback()
{
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();

    // The callback acts only when the key changes, so a held Shift does not cause a repaint every
    // 50 ms.
    if (shift == shiftHeld)
        return;

    shiftHeld = shift;

    if (statusPanel != nullptr)
        statusPanel->updateSfMode (shift);

    repaint();
}

//==============================================================================
void MixViewComponent::openPopupPanel (juce::Component* panel, int index, bool open)
{
    // index must name a header button, and its target comes from popupTargets, which resized fills
    // in header-button order.
    if (panel == nullptr || ! juce::isPositiveAndBelow (index, headerButtons.size()))
        return;

    const auto screen = getScreenBounds();
    auto target = popupTargets[index];

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({ screen.getRight(), screen.getY() }))
    {
        const int displayRight = display->totalArea.getRight();

        // Pulls the target back inside the display that holds the page's top-right corner: with
        // that display's right edge at 1920, a target at x 1900 that is 490 wide moves to x 1430.
        if (target.getRight() > displayRight)
            target.setX (displayRight - target.getWidth());
    }

    const auto buttonBounds = headerButtons[index]->getBounds();

    if (open)
    {
        // A window the window manager keeps, with its title bar and close button, above the main window and
        // minimised with it. Its window is made hidden, already on top and marked as the main window's, because
        // window managers read both when a window is shown.
        if (! panel->isOnDesktop())
        {
            panel->setVisible (false);
            panel->setOpaque (true);
            panel->setAlwaysOnTop (true);
            panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton
                                   | juce::ComponentPeer::windowHasCloseButton);

            if (auto* window = panel->getPeer())
                if (auto* mainWindow = getPeer())
                    TransientWindowHint::makeTransientFor (*window, *mainWindow);
        }

        // The window starts at the header button's screen rectangle, so it grows out of the button
        // to its target over 500 ms.
        panel->setBounds (buttonBounds + screen.getPosition());
        animator.animateComponent (panel, target, 1.0f, 500, false, 0.0, 0.0);
        panel->setVisible (true);
        panel->toFront (true);
    }
    else
    {
        // Closing starts a fade towards the button and takes the window off the desktop at once.
        animator.animateComponent (panel, buttonBounds, 0.0f, 500, false, 0.0, 0.0);
        panel->removeFromDesktop();
    }
}

//==============================================================================
void MixViewComponent::resized()
{
    const auto W = (double) getWidth();
    const auto H = (double) getHeight();
    const bool type7 = systemType == 7;

    popupTargets.clearQuick();
    // s scales the popup and header-button heights from a 760-pixel reference: at H 760, s is 855
    // and a header button is 855 * 40 / 760 = 45 high.
    const int s = truncated (9.0 * H * 0.125);
    const auto screen = getScreenBounds();

    smallFaderPanel.setVisible (false);
    smallFaderPanel.setBounds (0, truncated (0.175 * H), truncated (W), truncated (0.53 * H));
    largeFaderPanel.setBounds (0, truncated (0.02 * H), truncated (W), truncated ((type7 ? 0.65 : 0.74) * H));

    double r = 0.0;

    if (type7)
    {
        // Type 7 panels start 25 px below the SET ALL bar that paintOverChildren draws at 0.67 H;
        // at H 760 they start at y 534 and are 226 high.
        const int y7 = truncated (0.67 * H) + 25;
        const int h7 = truncated (H - y7);

        if (zonesWindow != nullptr)
        {
            zonesWindow->setVisible (true);
            zonesWindow->setBounds (0, y7, truncated (0.8 * W), h7);
        }

        if (statusPanel != nullptr)
        {
            statusPanel->setVisible (true);
            statusPanel->setBounds (truncated (0.8 * W), y7, truncated (0.2 * W), h7);
        }

        if (wideAutomationPanel != nullptr)
            wideAutomationPanel->setVisible (false);

        if (groupsLinksPanel != nullptr)
            groupsLinksPanel->setVisible (false);

        r = 0.6;
    }
    else
    {
        if (zonesWindow != nullptr)
            zonesWindow->setVisible (false);

        if (wideAutomationPanel != nullptr)
        {
            wideAutomationPanel->setVisible (true);
            wideAutomationPanel->setBounds (0, truncated (0.76 * H), truncated (2.0 * W / 3.0), truncated (0.24 * H));
        }

        if (groupsLinksPanel != nullptr)
            groupsLinksPanel->setBounds (truncated (2.0 * W / 3.0), truncated (0.76 * H), truncated (W / 3.0), truncated (0.24 * H));

        if (statusPanel != nullptr)
            statusPanel->setVisible (false);

        r = 0.645;
    }

    // c, u and g split the left two thirds into four columns, like the Groups / Links grid: u = c
    // / 4.42, so W / 6.63 makes the mix button one column wide, and 0.24 H / 3.8 matches that
    // panel's button height.
    const double c = 2.0 * W / 3.0;
    const double u = c / 4.42;
    const double g = (c - 4.0 * u) * 0.25;

    mixOnOffButton->setBounds (truncated (g * 0.5), truncated (r * H), truncated (W / 6.63), truncated (0.24 * H / 3.8));

    if (type7)
    {
        latchTouchToggle->setVisible (false);
    }
    else
    {
        // Centres the 50 px switch on the fourth column, 19 px above the wide panel: at W 1024 and
        // H 760, x = 77 + 520 - 25 = 572 and y = 577 - 19 = 558.
        latchTouchToggle->setBounds (truncated (u * 0.5) + truncated ((u + g) * 3.0 + g * 0.5) - 25, truncated (0.76 * H) - 19, 50, 20);
        latchTouchToggle->setVisible (true);
        latchTouchToggle->toFront (false);
    }

    const int bw = truncated (40.0 * W / 1024.0);
    const int bh = truncated ((double) (s * 40) / 760.0);
    const int y = truncated (r * H);

    // The scene button sits 20 px from the right edge, and bw is 40 at a width of 1024.
    headerButtons[scenePanelButton]->setBounds (truncated (W) - bw - 20, y, bw, bh);

    int x = truncated (0.5 * W);

    // The other buttons run rightwards from mid-width in this order rather than index order, 5 px
    // apart, and hidden ones take no space.
    for (auto index : { testPanelButton, groupPanelButton, consoleUnityButton, timecodePanelButton })
    {
        auto* button = headerButtons[index];

        if (! button->isVisible())
            continue;

        button->setBounds (x, y, bw, bh);
        x += bw + 5;
    }

    for (int i = 0; i < numHeaderButtons; ++i)
    {
        if (i == scenePanelButton)
        {
            const int width = truncated (140.0 * W / 1024.0);
            // The scene popup targets the page's top-right corner, inset by 10; at W 1024 and H
            // 760 it is 140 wide and 517 high.
            popupTargets.add ({ screen.getRight() - width - 10, screen.getY() + 10, width, truncated ((double) (s * 460) / 760.0) });
        }
        else
        {
            // The other popups sit just right of the page, stacked by index: at H 760 each is 120
            // high and they start 157.5 px apart; the positions are screen positions taken at this
            // resize.
            popupTargets.add ({ screen.getRight(), truncated ((double) i * (double) (s * 140) / 760.0 + screen.getY()),
                                truncated (490.0 * W / 1024.0), truncated ((double) (s * 107) / 760.0) });
        }
    }
}

juce::String MixViewComponent::consoleName() const
{
    // Bit 0 of connectionBits decides whether a system-specific name is shown at all, and unknown
    // system types also fall back to CONSOLE.
    if ((connectionBits & 1) == 0)
        return "CONSOLE";

    switch (systemType)
    {
        case 3:  return "GML";
        case 7:  return "SSL 9K";
        case 8:  return "ROVA";
        case 9:  return "SLIDEBANK";
        default: return "CONSOLE";
    }
}

void MixViewComponent::paint (juce::Graphics& g)
{
    const auto W = (double) getWidth();
    const auto H = (double) getHeight();
    const bool type7 = systemType == 7;

    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0xfff5f5f5));
    g.setFont ((float) (0.036 * 0.76 * H));

    const double yT = (type7 ? 0.632 : 0.68) * H;
    const int lineHeight = truncated (0.76 * H / 100.0);

    g.drawText ("USB", truncated (0.23 * W), truncated (yT), truncated (W), lineHeight, juce::Justification::centredLeft, true);
    g.drawText (consoleName(), truncated (0.23 * W + 0.75 * 0.1 * W), truncated (yT), truncated (W), lineHeight, juce::Justification::centredLeft, true);
    g.drawText ("PLUGIN", truncated (0.43 * W), truncated (yT), truncated (0.25 * W), lineHeight, juce::Justification::centredLeft, true);

    const auto side = (float) (W / 90.0);
    const auto yI = (float) ((type7 ? 0.625 : 0.675) * H);
    const double xs[] = { 0.205, 0.28, 0.405 };

    // Bits 0, 1 and 2 light the squares at 0.205, 0.28 and 0.405 of the width, each sitting just
    // left of the USB, console and PLUGIN labels.
    for (int bit = 0; bit < 3; ++bit)
    {
        g.setColour ((connectionBits >> bit) & 1 ? juce::Colour (0xff01ff00) : juce::Colour (0xffff0100));
        g.fillRect (juce::Rectangle<float> ((float) (xs[bit] * W), yI, side, side));
    }
}

void MixViewComponent::paintOverChildren (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const bool type7 = systemType == 7;
    const float hB = type7 ? 25.0f : 20.0f;
    // The caption bar sits just above the bottom panels: at 0.67 H and 25 high for type 7, and
    // otherwise in the 20 px right above 0.76 H.
    const float yB = type7 ? 0.67f * H : 0.76f * H - 20.0f;

    g.setColour (juce::Colour (0xff2a2a2a));

    // Because it is painted over the children, the bar is drawn in three pieces around the switch
    // (left, right and the sliver above it) so the switch stays visible.
    if (! type7 && latchTouchToggle != nullptr && latchTouchToggle->isVisible())
    {
        const auto t = latchTouchToggle->getBounds().toFloat();
        g.fillRect (juce::Rectangle<float> (0.0f, yB, t.getX(), hB));
        g.fillRect (juce::Rectangle<float> (t.getRight(), yB, W - t.getRight(), hB));
        g.fillRect (juce::Rectangle<float> (t.getX(), yB, t.getWidth(), t.getY() - yB));
    }
    else
    {
        g.fillRect (juce::Rectangle<float> (0.0f, yB, W, hB));
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("SET ALL", juce::Rectangle<float> (0.0f, yB, type7 ? 0.8f * W : 2.0f * W / 3.0f, hB), juce::Justification::centred, true);

    // The status label follows Shift live, which is why timerCallback repaints on each change.
    if (type7)
        g.drawText (juce::ModifierKeys::currentModifiers.isShiftDown() ? "SF Status" : "LF Status",
                    juce::Rectangle<float> (0.8f * W, yB, 0.2f * W, hB), juce::Justification::centred, true);
    else
        g.drawText ("Groups / Links", juce::Rectangle<float> (2.0f * W / 3.0f, yB, W / 3.0f, hB), juce::Justification::centred, true);
}
