/*
 * Checks the mix page component: which panels each system type shows after init_UI, child bounds
 * at 1024 by 760, MIX ON/OFF enabling, the action codes raised by its buttons and by the large
 * fader panel, register reports reaching the panels, Shift polling, indicator colours, and its
 * popup and tooltip windows. The Page helper repeats the main component's build order (type,
 * init_UI, hardware link, size), because panels exist only once a link is set. Tests needing real
 * windows put the page on the desktop and pump messages. One test runs in a fresh process with a
 * window manager connection to read the X11 properties of the popup windows.
 */
#include "NeedsDisplay.h"
#include "ClickSupport.h"
#include "FreshTestProcess.h"
#include "PaintedImage.h"
#include "PumpUntil.h"
#include "ConsoleLink.h"
#include "WindowManagerConnection.h"
#include "mixview/MixViewComponent.h"

using namespace mixviewtest;

// Called first by each test here that puts windows on the desktop.
void tolerateXErrorsLikeTheProgram();

namespace
{
    using R = juce::Rectangle<int>;

    /** A page as the main component builds it: type set, init_UI, then the hardware link. */
    struct Page
    {
        // The type is set before init_UI reads it, and the link comes after init_UI. The NoLink
        // test shows that panels are built only once setMidiController receives a real handle.
        Page (int type, ConsoleLink& link)
        {
            page.systemType = (juce::uint8) type;
            page.init_UI();
            page.setMidiController (link.handle);
            // Every bounds expectation below assumes this 1024 by 760 size.
            page.setSize (1024, 760);
        }

        MixViewComponent page;
    };

    /** The page's own painting, without its children (the fader grid lies over the indicators' rows only where
        it draws banks). */
    juce::Image renderPageOnly (MixViewComponent& page)
    {
        // This is a transparent ARGB image of the page's size. Calling paint directly draws no
        // children, so the fader grid cannot cover the indicator pixels sampled later.
        juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
        juce::Graphics g (image);
        page.paint (g);
        return image;
    }

    std::vector<int> codesRaised (MixViewComponent& page)
    {
        std::vector<int> codes;
        PageAction action;
        // Popping drains the queue, so each call returns only the codes raised since the previous
        // drain.
        while (page.pageActions.pop (action))
            codes.push_back (action.code);
        return codes;
    }
}

TEST (MixViewComponent, PanelsShownByTypeAfterInitUi)
{
    ConsoleLink link;

    struct Row { int type; bool zones, status, wide, groups, latch; };

    // Each row gives a system type, then the expected visibility of the zones window, status
    // panel, wide automation panel, groups/links panel and latch/touch toggle. Type 7 shows zones
    // and status, while types 3, 8, 9 and 0 show the other three instead.
    for (const auto& row : { Row { 7, true, true, false, false, false }, Row { 3, false, false, true, true, true },
                             Row { 8, false, false, true, true, true }, Row { 9, false, false, true, true, true },
                             Row { 0, false, false, true, true, true } })
    {
        Page p (row.type, link);
        auto& page = p.page;

        EXPECT_EQ (page.zonesWindow->isVisible(), row.zones) << "type " << row.type;
        EXPECT_EQ (page.statusPanel->isVisible(), row.status) << "type " << row.type;
        EXPECT_EQ (page.wideAutomationPanel->isVisible(), row.wide) << "type " << row.type;
        EXPECT_EQ (page.groupsLinksPanel->isVisible(), row.groups) << "type " << row.type;
        EXPECT_EQ (page.latchTouchToggle->isVisible(), row.latch) << "type " << row.type;
        EXPECT_TRUE (page.largeFaderPanel.isVisible());
        EXPECT_FALSE (page.smallFaderPanel.isVisible());
        EXPECT_TRUE (page.mixOnOffButton->isVisible());

        // For every type in the table, the scene panel button is the only header button visible
        // after init_UI.
        for (int i = 0; i < MixViewComponent::numHeaderButtons; ++i)
            EXPECT_EQ (page.headerButtons[i]->isVisible(), i == MixViewComponent::scenePanelButton) << "header " << i;

        // Popup panels stay hidden until a header button opens them.
        EXPECT_FALSE (page.snapshotManager.isVisible());
        EXPECT_FALSE (page.groupManager.isVisible());
    }
}

TEST (MixViewComponent, ChangingTheTypeSwapsThePanels)
{
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;

    // The status panel is put into its small mode first, so the rebuild for type 9 must both reset
    // showingSmall and hide the panel.
    page.statusPanel->updateSfMode (true);
    page.systemType = 9;
    page.init_UI();

    EXPECT_FALSE (page.statusPanel->showingSmall);
    EXPECT_FALSE (page.statusPanel->isVisible());
    EXPECT_TRUE (page.wideAutomationPanel->isVisible());
    EXPECT_TRUE (page.groupsLinksPanel->isVisible());
    // The same zones window is kept and given the new type, and for type 9 its small fader label
    // is hidden.
    EXPECT_EQ (page.zonesWindow->systemType, 9);
    EXPECT_FALSE (page.zonesWindow->getZoneControl (AutomationZonesWindow::SmallFader).label->isVisible());
}

TEST (MixViewComponent, ChildBoundsAt1024By760ForType7)
{
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;

    // For type 7 the fader panel runs from y 15 to 509. The zones window and status panel share
    // the lower row from y 534, split at x 819, which is 0.8 × 1024 rounded down.
    EXPECT_EQ (page.largeFaderPanel.getBounds(), R (0, 15, 1024, 494));
    EXPECT_EQ (page.zonesWindow->getBounds(), R (0, 534, 819, 226));
    EXPECT_EQ (page.statusPanel->getBounds(), R (819, 534, 204, 226));
    EXPECT_EQ (page.mixOnOffButton->getBounds(), R (8, 456, 154, 48));
    EXPECT_EQ (page.headerButtons[MixViewComponent::scenePanelButton]->getBounds(), R (964, 456, 40, 45));
}

TEST (MixViewComponent, ChildBoundsAt1024By760ForType3)
{
    ConsoleLink link;
    Page p (3, link);
    auto& page = p.page;

    // For type 3 the fader panel grows to 562 high, and the lower panels start at y 577, split at
    // x 682, which is two thirds of 1024 rounded down.
    EXPECT_EQ (page.largeFaderPanel.getBounds(), R (0, 15, 1024, 562));
    EXPECT_EQ (page.wideAutomationPanel->getBounds(), R (0, 577, 682, 182));
    EXPECT_EQ (page.groupsLinksPanel->getBounds(), R (682, 577, 341, 182));
    EXPECT_EQ (page.mixOnOffButton->getBounds(), R (8, 490, 154, 48));
    EXPECT_EQ (page.latchTouchToggle->getBounds(), R (572, 558, 50, 20));
    EXPECT_EQ (page.headerButtons[MixViewComponent::scenePanelButton]->getBounds(), R (964, 490, 40, 45));

    // The toggle sits centred over the wide panel's fourth column.
    const auto fourth = page.wideAutomationPanel->getButton (WideAutomationPanel::mutesLatch).getBounds()
                            + page.wideAutomationPanel->getPosition();
    EXPECT_NEAR (page.latchTouchToggle->getBounds().getCentreX(), fourth.getCentreX(), 1);
}

TEST (MixViewComponent, PopupTargetsFollowTheLayout)
{
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;

    // Five targets are expected. Index 2 sits 10 pixels in from the right edge and is 140 wide.
    // Indices 0 and 1 begin at x 1024, just right of the page, and their tops are 157 apart.
    ASSERT_EQ (page.popupTargets.size(), 5);
    EXPECT_EQ (page.popupTargets[2], R (1024 - 140 - 10, 10, 140, 517));
    EXPECT_EQ (page.popupTargets[0], R (1024, 0, 490, 120));
    EXPECT_EQ (page.popupTargets[1], R (1024, 157, 490, 120));
}

TEST (MixViewComponent, MixOnEnablesThePanelsAndRelabelsTheButton)
{
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;

    // Panels built while MIX is off start disabled; the zones window at 0.4, the others at 0.2.
    EXPECT_FALSE (page.zonesWindow->isEnabled());
    EXPECT_FLOAT_EQ (page.zonesWindow->getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (page.statusPanel->getAlpha(), 0.2f);
    EXPECT_EQ (page.mixOnOffButton->bottomText, "MIX OFF");

    // applyMixOn is the hardware's report. The button's own click does not change its look, as the
    // ButtonsRaise test checks.
    page.applyMixOn (true);
    EXPECT_TRUE (page.controlsEnabled);
    EXPECT_TRUE (page.mixOnOffButton->getToggleState());
    EXPECT_EQ (page.mixOnOffButton->bottomText, "MIX ON");
    EXPECT_EQ (page.mixOnOffButton->accentColour, juce::Colour (0xff00ff00));

    // The casts give the initializer list a single element type, since the four members are of
    // different panel classes.
    for (juce::Component* panel : { (juce::Component*) page.zonesWindow.get(), (juce::Component*) page.statusPanel.get(),
                                    (juce::Component*) page.wideAutomationPanel.get(), (juce::Component*) page.groupsLinksPanel.get() })
    {
        EXPECT_TRUE (panel->isEnabled());
        EXPECT_FLOAT_EQ (panel->getAlpha(), 1.0f);
    }

    // Turned off again, the zones window drops to 0.2 alpha, not the 0.4 it had when first built.
    page.applyMixOn (false);
    EXPECT_EQ (page.mixOnOffButton->bottomText, "MIX OFF");
    EXPECT_EQ (page.mixOnOffButton->accentColour, juce::Colour (0xff888888));
    EXPECT_FALSE (page.wideAutomationPanel->isEnabled());
    EXPECT_FLOAT_EQ (page.zonesWindow->getAlpha(), 0.2f);

    // The LATCH/TOUCH choice stays available while MIX is off.
    EXPECT_TRUE (page.latchTouchToggle->isEnabled());
}

TEST (MixViewComponent, ButtonsRaiseTheirActionCodes)
{
    // No link is set, so only the buttons made by init_UI exist, which is all this test clicks.
    MixViewComponent page;
    page.init_UI();

    click (*page.mixOnOffButton);
    click (*page.headerButtons[MixViewComponent::consoleUnityButton]);
    click (*page.headerButtons[MixViewComponent::timecodePanelButton]);
    // Codes come out in click order: MIX ON/OFF raises 8, console unity 7, timecode panel 4.
    // actionCode keeps only the last.
    EXPECT_EQ (codesRaised (page), (std::vector<int> { 8, 7, 4 }));
    EXPECT_EQ (page.actionCode, 4);

    // MIX ON/OFF changes look only when the hardware reports it.
    EXPECT_FALSE (page.mixOnOffButton->getToggleState());
    EXPECT_EQ (page.mixOnOffButton->bottomText, "MIX OFF");
}

TEST (MixViewComponent, LargeFaderPanelBroadcastsBecomeCodes1And6WithTheirClick)
{
    MixViewComponent page;

    // changeListenerCallback is called directly with the panel as source, so no message loop is
    // needed. Channel 12 with switch 3 becomes code 1 carrying both values, and channel -1 becomes
    // code 6.
    page.largeFaderPanel.lastEventChannel = 12;
    page.largeFaderPanel.lastEventSwitch = 3;
    page.changeListenerCallback (&page.largeFaderPanel);
    page.largeFaderPanel.lastEventChannel = -1;
    page.changeListenerCallback (&page.largeFaderPanel);

    PageAction action;
    ASSERT_TRUE (page.pageActions.pop (action));
    EXPECT_EQ (action.code, 1);
    EXPECT_EQ ((int) action.params["channel"], 12);
    EXPECT_EQ ((int) action.params["switch"], 3);
    ASSERT_TRUE (page.pageActions.pop (action));
    EXPECT_EQ (action.code, 6);
}

TEST (MixViewComponent, NoLinkBuildsNoPanelsAndALaterOneBuildsThemOnce)
{
    ConsoleLink link;
    MixViewComponent page;

    // An empty handle builds no panels. After that, a second call with the same real link must
    // keep the same zones window object.
    page.setMidiController (HardwareLinkHandle());
    EXPECT_EQ (page.zonesWindow, nullptr);
    EXPECT_EQ (page.wideAutomationPanel, nullptr);

    page.setMidiController (link.handle);
    auto* zones = page.zonesWindow.get();
    ASSERT_NE (zones, nullptr);
    page.setMidiController (link.handle);
    EXPECT_EQ (page.zonesWindow.get(), zones);
}

TEST (MixViewComponent, RegisterReportsReachThePanels)
{
    ConsoleLink link;
    Page p (9, link);
    auto& page = p.page;

    // From the checks below: register 2 sets the status panel's large mode, 3 its small mode, and
    // 6 the groups/links mode. Registers 4 and 5 with value 0 leave both cut link toggles off.
    page.showRegisterReport (2, 1);
    page.showRegisterReport (3, 4);
    page.showRegisterReport (4, 0);
    page.showRegisterReport (5, 0);
    page.showRegisterReport (6, 2);

    EXPECT_EQ (page.statusPanel->largeMode, 1);
    EXPECT_EQ (page.statusPanel->smallMode, 4);
    EXPECT_FALSE (page.zonesWindow->getLinkButton (AutomationZonesWindow::LargeFaderCut)->getToggleState());
    EXPECT_FALSE (page.zonesWindow->getLinkButton (AutomationZonesWindow::SmallFaderCut)->getToggleState());
    EXPECT_EQ (page.groupsLinksPanel->groupLinkMode, 2);

    // The wide panel's link toggle shows what the hardware reports, not only its own clicks.
    page.showRegisterReport (4, 1);
    EXPECT_TRUE (page.wideAutomationPanel->linked);
    EXPECT_EQ (page.wideAutomationPanel->getButton (WideAutomationPanel::linkToggle).topText, "LINKED");
}

TEST (MixViewComponent, LatchTouchToggleRelabelsTheWidePanel)
{
    ConsoleLink link;
    Page p (9, link);
    auto& page = p.page;

    // Calling onChange with false behaves as choosing TOUCH, and the wide panel's faders latch
    // button is relabelled to match.
    page.latchTouchToggle->onChange (false);
    EXPECT_FALSE (page.wideAutomationPanel->latchSelected);
    EXPECT_EQ (page.wideAutomationPanel->getButton (WideAutomationPanel::fadersLatch).bottomText, "TOUCH");
}

TEST (MixViewComponent, ShiftOnType7SwitchesTheStatusPanelWithin50Ms)
{
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;
    // currentModifiers is global JUCE state, so it is saved here and restored before the second
    // poll.
    const auto before = juce::ModifierKeys::currentModifiers;

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // timerCallback is called directly instead of waiting for the timer. One call is enough to
    // read Shift and switch the status panel.
    page.timerCallback();
    EXPECT_TRUE (page.shiftHeld);
    EXPECT_TRUE (page.statusPanel->showingSmall);

    // The page is painted while Shift is still set, so the image shows the shifted caption.
    auto image = paintedOnClear (page);
    juce::ModifierKeys::currentModifiers = before;
    page.timerCallback();
    EXPECT_FALSE (page.statusPanel->showingSmall);

    // The caption of the status bar reads "SF Status" while Shift is held: white text over the bar.
    const int barY = (int) (0.67f * 760.0f) + 12;
    int whiteInCaption = 0;
    for (int x = (int) (0.8f * 1024.0f); x < 1024; ++x)
        whiteInCaption += image.getPixelAt (x, barY).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (whiteInCaption, 0);
}

TEST (MixViewComponent, IndicatorColoursFollowTheConnectionBits)
{
    ConsoleLink link;

    for (int type : { 7, 9 })
    {
        Page p (type, link);
        auto& page = p.page;
        // The indicator row is 0.625 × 760 + 4 = 479 for type 7 and 0.675 × 760 + 4 = 517 for type
        // 9.
        const float y = (type == 7 ? 0.625f : 0.675f) * 760.0f + 4.0f;

        // The loop tries all eight combinations of the three low bits. For example, bits 5 must
        // give green at bits 0 and 2 and red at bit 1.
        for (int bits = 0; bits < 8; ++bits)
        {
            page.connectionBits = (juce::uint8) bits;
            const auto image = renderPageOnly (page);
            const float xs[] = { 0.205f, 0.28f, 0.405f };

            for (int bit = 0; bit < 3; ++bit)
            {
                // Bit 0 is sampled at 0.205 of the width, bit 1 at 0.28 and bit 2 at 0.405, each 4
                // pixels right of that edge.
                const auto colour = image.getPixelAt ((int) (xs[bit] * 1024.0f) + 4, (int) y);
                // Exact colours are required, so any blending at the sampled pixel fails the
                // check.
                EXPECT_EQ (colour, (bits >> bit) & 1 ? juce::Colour (0xff01ff00) : juce::Colour (0xffff0100))
                    << "type " << type << " bits " << bits << " bit " << bit;
            }
        }
    }
}

TEST (MixViewComponent, PopupWithAnIndexOfNoHeaderButtonDoesNothing)
{
    MixViewComponent page;
    page.setSize (1024, 760);

    // For each of these indices the panel must stay off the desktop and hidden.
    for (int index : { -1, 5, 99 })
    {
        page.openPopupPanel (&page.snapshotManager, index, true);
        EXPECT_FALSE (page.snapshotManager.isOnDesktop());
        EXPECT_FALSE (page.snapshotManager.isVisible());
    }
}

TEST (MixViewComponent, HeaderButtonsDrawADarkUnderlayFadedWhenDisabled)
{
    MixViewComponent page;
    auto& button = *page.headerButtons[MixViewComponent::scenePanelButton];
    // This is the size the type 7 layout gives the button.
    button.setSize (40, 45);

    auto cornerOf = [&button]
    {
        // Pixel (3, 3) lies inside the button's corner, where only the underlay is drawn.
        return paintedOnClear (button).getPixelAt (3, 3);
    };

    const auto enabled = cornerOf();
    EXPECT_EQ (enabled.getAlpha(), 255);
    EXPECT_LT (enabled.getBrightness(), 0.25f);      // 0xff222222 lightened by the 0x11ffffff overlay

    button.setEnabled (false);
    // Disabled, the same pixel must fall below half opacity.
    EXPECT_LT (cornerOf().getAlpha(), 128);
}

TEST (MixViewComponent, SceneButtonOpensThenClosesTheScenePanelWindow)
{
    tolerateXErrorsLikeTheProgram();
    MixViewComponent page;
    page.init_UI();
    page.setSize (1024, 760);

    // The button toggles: the first click puts the panel in a desktop window of its own, and the
    // second takes it off.
    click (*page.headerButtons[MixViewComponent::scenePanelButton]);
    EXPECT_TRUE (page.snapshotManager.isOnDesktop());
    EXPECT_TRUE (page.snapshotManager.isVisible());

    click (*page.headerButtons[MixViewComponent::scenePanelButton]);
    EXPECT_FALSE (page.snapshotManager.isOnDesktop());

    // Its window's close request hides it the same way.
    click (*page.headerButtons[MixViewComponent::scenePanelButton]);
    // userTriedToCloseWindow is the window's close path, and it must remove the panel just as the
    // toggle does.
    page.snapshotManager.userTriedToCloseWindow();
    EXPECT_FALSE (page.snapshotManager.isOnDesktop());
}

// Runs in a fresh process: the window manager's atoms must exist before JUCE first connects to the display,
// as they do on a desktop.
TEST (MixViewComponent, PopupPanelsAreWindowsOfTheMainWindowThatTheWindowManagerMayClose)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    BRISVANE_RUN_IN_FRESH_PROCESS (120)

    WindowManagerConnection windowManager;
    // Reading window properties below needs a live display connection.
    ASSERT_NE (windowManager.display, nullptr);
    tolerateXErrorsLikeTheProgram();

    // The page in a window of its own, as in the program's main window.
    juce::Component mainWindow;
    MixViewComponent page;
    page.init_UI();
    mainWindow.setSize (1024, 760);
    mainWindow.addAndMakeVisible (page);
    page.setBounds (mainWindow.getLocalBounds());
    // The title bar and taskbar flags make the main window an ordinary managed window, which the
    // popups must name as transient-for.
    mainWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    mainWindow.setVisible (true);
    // The page is laid out again now that it fills a shown window. popupTargets, used below, come
    // from this layout.
    page.resized();

    auto windowOf = [] (juce::Component& c)
    {
        auto* peer = c.getPeer();
        // On X11 a JUCE peer's native handle is the window ID. Zero marks a component without a
        // window of its own.
        return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (::Window) 0;
    };

    const auto mainWindowId = windowOf (mainWindow);
    ASSERT_NE (mainWindowId, (::Window) 0);

    struct Case
    {
        const char* panelName;
        juce::Component& panel;
        int button;
    };

    // Both popups are checked the same way. The button index also selects the popupTargets entry
    // the panel slides to.
    const Case cases[] = { { "scene panel", page.snapshotManager, MixViewComponent::scenePanelButton },
                           { "group manager", page.groupManager, MixViewComponent::groupPanelButton } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panelName);
        auto& button = *page.headerButtons[c.button];

        // Each opening makes a new window, which the window manager keeps and which belongs to the main window.
        // The second comes from the button after the window manager closed the first: closed so, the scene
        // panel's toggle reads closed and opens it again.
        for (int opening = 0; opening < 2; ++opening)
        {
            button.onClick();
            ASSERT_TRUE (c.panel.isOnDesktop()) << "opening " << opening;
            EXPECT_TRUE (c.panel.isVisible());
            const auto panelId = windowOf (c.panel);
            ASSERT_NE (panelId, (::Window) 0);

            // The checks require that the window is not override-redirect, so the window manager
            // handles it, and that it lists WM_DELETE_WINDOW among its protocols so the title bar
            // can close it. It must also be transient for the main window, of normal type, and in
            // the above state.
            EXPECT_FALSE (windowManager.isOverrideRedirect (panelId));
            EXPECT_TRUE (windowManager.lists (panelId, windowManager.protocols, windowManager.deleteWindow));
            EXPECT_EQ (windowManager.transientFor (panelId), mainWindowId);
            EXPECT_TRUE (windowManager.lists (panelId, windowManager.windowType, windowManager.normalWindowType));
            EXPECT_TRUE (windowManager.lists (panelId, windowManager.windowState, windowManager.aboveState));

            // It slides out of its button to its place.
            if (opening == 0)
            {
                // On the first opening the panel starts exactly over its button's screen bounds
                // and must reach its popupTargets entry while messages are pumped.
                EXPECT_EQ (c.panel.getBounds(), button.getScreenBounds());
                EXPECT_TRUE (pumpMessagesUntil ([&] { return c.panel.getBounds() == page.popupTargets[c.button]; },
                                                patientWaitMs, 20));
            }

            // The title bar's close button hides it as the Scene Panel toggle does.
            windowManager.askToClose (panelId);

            // JUCE takes X events off its queue only when its connection brings news; repaints bring some.
            EXPECT_TRUE (pumpMessagesUntil ([&]
            {
                mainWindow.repaint();
                return ! c.panel.isOnDesktop();
            }, patientWaitMs, 5));
        }
    }

    // The main window leaves the desktop before the page and window are destroyed at the end of
    // scope.
    mainWindow.removeFromDesktop();
}

TEST (MixViewComponent, ShiftIsPolledOnlyWhileThePageShows)
{
    tolerateXErrorsLikeTheProgram();
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;
    // Polling should start only when the page is really showing: visible itself, inside a shown
    // window on the desktop.
    EXPECT_FALSE (page.isPollingShift()) << "a page never shown polls nothing";

    juce::Component window;
    window.setSize (1024, 760);
    // addChildComponent adds the page hidden, unlike addAndMakeVisible.
    window.addChildComponent (page);
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_FALSE (page.isPollingShift()) << "a hidden page in a shown window";

    page.setVisible (true);
    EXPECT_TRUE (page.isPollingShift());
    page.setVisible (false);
    EXPECT_FALSE (page.isPollingShift());

    page.setVisible (true);
    window.setVisible (false);
    EXPECT_FALSE (page.isPollingShift()) << "the window hidden hides the page";
    window.setVisible (true);
    EXPECT_TRUE (page.isPollingShift());

    // The page's own visible flag is still set here, yet taking it out of the window must stop the
    // polling.
    window.removeChildComponent (&page);
    EXPECT_FALSE (page.isPollingShift());
    window.removeFromDesktop();
}

// JUCE's tooltip window asks the display where the mouse is many times a second, so the page keeps one only
// while it is on screen and the mouse is over it.
TEST (MixViewComponent, TooltipWindowOnlyWhileThePageShowsUnderTheMouse)
{
    tolerateXErrorsLikeTheProgram();
    ConsoleLink link;
    Page p (7, link);
    auto& page = p.page;

    // This counts the TooltipWindow children the page holds, because the page adds its tooltip
    // window as a child.
    const auto tooltipWindows = [&page]
    {
        int n = 0;
        for (auto* child : page.getChildren())
            n += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        return n;
    };

    juce::Component window;
    window.setSize (1200, 760);

    // The mouse as the window's peer reports it; x beyond 1024 is in the window beside the page.
    const auto moveMouseTo = [&window] (float x)
    {
        // A mouse event pushed through the window's peer moves JUCE's mouse source as a real move
        // would. Positions are in window coordinates, so x 1100 lies right of the 1024-wide page.
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, 300.0f },
                                            {}, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    EXPECT_EQ (tooltipWindows(), 0) << "a page never shown";

    window.addChildComponent (page);
    window.addToDesktop (0);
    window.setVisible (true);
    moveMouseTo (500.0f);
    EXPECT_EQ (tooltipWindows(), 0) << "a hidden page in a shown window";

    page.setVisible (true);
    moveMouseTo (1100.0f);
    EXPECT_EQ (tooltipWindows(), 0) << "the page shown, the mouse beside it";
    moveMouseTo (500.0f);
    EXPECT_EQ (tooltipWindows(), 1) << "the mouse over the page";
    moveMouseTo (520.0f);
    EXPECT_EQ (tooltipWindows(), 1) << "the mouse moving over the page";

    // The page's tooltip window must use the background colour 0xffff4500.
    for (auto* child : page.getChildren())
        if (auto* tooltip = dynamic_cast<juce::TooltipWindow*> (child))
            EXPECT_EQ (tooltip->findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xffff4500));

    moveMouseTo (1100.0f);
    EXPECT_EQ (tooltipWindows(), 0) << "the mouse gone from the page";
    // The mouse is back over the page first, so hiding the page is the only thing that can remove
    // the tooltip.
    moveMouseTo (500.0f);
    page.setVisible (false);
    EXPECT_EQ (tooltipWindows(), 0) << "the page hidden under the mouse";

    page.setVisible (true);
    moveMouseTo (510.0f);
    EXPECT_EQ (tooltipWindows(), 1) << "the page shown again under the mouse";
    window.setVisible (false);
    EXPECT_EQ (tooltipWindows(), 0) << "the window hidden hides the page";

    window.setVisible (true);
    // The mouse is over the page before removal, so removing the child is what must drop the
    // tooltip.
    moveMouseTo (505.0f);
    window.removeChildComponent (&page);
    EXPECT_EQ (tooltipWindows(), 0) << "the page taken out of the window";
    window.removeFromDesktop();
}
