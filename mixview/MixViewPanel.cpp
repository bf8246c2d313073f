/*
 * Builds a row of BankComponent children and keeps displayOrder, the bank index shown in each slot
 * from left to right. A rebuild creates bank b at index b, then loads the stored order and lays
 * the panel out. initializeObjects builds all sixteen banks and setInterfaceBankSize builds the
 * system's count. resized places only the first getShownSlotCount slots. In edit mode each drag
 * reorders displayOrder and saves it at once through orderFile. The setters map a channel to its
 * bank and strip and repaint through showIfChanged, and bank switch presses are copied into the
 * lastEvent fields and sent on.
 */
#include "mixview/MixViewPanel.h"

MixViewPanel::MixViewPanel()
{
    saveLayoutButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00aa00));
    saveLayoutButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Leaving edit mode hides the button and hint and turns dragging off; the save then stores the
    // order again, since each drag has already stored it.
    saveLayoutButton.onClick = [this]
    {
        leaveEditMode();
        saveBankOrder();
        repaint();
    };
    addChildComponent (saveLayoutButton);

    hintLabel.setText ("[i] Click and Drag to Position Banks", juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::centredRight);
    hintLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    hintLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    addChildComponent (hintLabel);

    masterFader.theme = FaderSlider::green;
    masterFader.selectThemeColours (0);

    setWantsKeyboardFocus (true);
    initializeObjects();
}

MixViewPanel::~MixViewPanel()
{
    clearBanks();
}

//==============================================================================
void MixViewPanel::clearBanks()
{
    // Deleting the banks also takes them out of this component. displayOrder is emptied with them,
    // so it never names a bank index that no longer exists.
    banks.clear();      // from the last bank to the first
    displayOrder.clearQuick();
}

void MixViewPanel::createBank (int index)
{
    // A bank takes extendedLayout when it is created, so a change to that flag needs a rebuild.
    // Appending the index gives the identity order until loadBankOrder replaces it.
    auto* bank = banks.add (new BankComponent (index, extendedLayout));
    addAndMakeVisible (bank);
    displayOrder.add (index);
    bank->onDrag = [this] (BankComponent* b, const juce::MouseEvent& e) { handleBankDrag (b, e); };
    bank->addChangeListener (this);
}

void MixViewPanel::initializeObjects()
{
    clearBanks();

    for (int b = 0; b < maxBanks; ++b)
        createBank (b);

    // This does nothing while interfaceBankSize is 0, so a new panel keeps the identity order.
    loadBankOrder();

    if (extendedLayout)
    {
        addAndMakeVisible (masterFader);
        masterFader.theme = FaderSlider::grey;
        masterFader.automationMode = 0;
        masterFader.selectThemeColours (0);
        masterFader.repaint();

        addAndMakeVisible (masterLabel);
        masterLabel.style = MuteLabel::masterStrip;
        masterLabel.repaint();
    }

    // New banks have no bounds until they are laid out; do it now rather than at the next resize.
    resized();
}

void MixViewPanel::setInterfaceBankSize (int count)
{
    // A count of 0 removes every bank, which leaves paint showing the welcome text.
    if (count < 0 || count > maxBanks || count == interfaceBankSize)
        return;

    interfaceBankSize = count;
    clearBanks();

    for (int b = 0; b < count; ++b)
        createBank (b);

    loadBankOrder();
    resized();
    repaint();
}

//==============================================================================
int MixViewPanel::getShownSlotCount() const noexcept
{
    // After initializeObjects, displayOrder holds 16 entries; with interfaceBankSize 4 only slots
    // 0 to 3 are shown.
    return juce::jmin (interfaceBankSize, displayOrder.size());
}

MixViewPanel::SlotGeometry MixViewPanel::getSlotGeometry (int n) const noexcept
{
    SlotGeometry geometry;

    if (n < 1)
        return geometry;

    const auto W = (float) getWidth();
    const auto slots = (float) n;
    geometry.gap = 0.005f * W;
    // Example with W = 1000 and 4 slots: gap is 5, bankWidth is min(125, 965 / 4) = 125, and left
    // is (1000 - 515) / 2 = 242.5, which centres the row. With 16 slots, bankWidth is 56.56 and
    // left is 10.
    geometry.bankWidth = juce::jmin (0.125f * W, (W - (slots - 1.0f) * geometry.gap - 20.0f) / slots);
    geometry.left = (W - (slots * geometry.bankWidth + (slots - 1.0f) * geometry.gap)) * 0.5f;
    return geometry;
}

void MixViewPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    saveLayoutButton.setBounds (W - 195, H - 68, 120, 30);
    hintLabel.setBounds (W - 465, H - 65, 260, 25);

    const int n = getShownSlotCount();

    if (n >= 1)
    {
        const auto geometry = getSlotGeometry (n);

        for (int i = 0; i < n; ++i)
        {
            // banks[] yields null for an order entry that has no bank, so such a slot is skipped.
            if (auto* bank = banks[displayOrder[i]])
                bank->setBounds ((int) ((float) i * (geometry.gap + geometry.bankWidth) + geometry.left), 0,
                                 (int) geometry.bankWidth, (int) ((float) H - 60.0f));
        }

        masterFader.setVisible (false);
        masterLabel.setVisible (false);
    }
    else
    {
        for (auto* bank : banks)
            bank->setVisible (false);
    }
}

void MixViewPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (editMode)
        g.fillAll (juce::Colour (0x08ff7000));

    // When banks exist and the size is known, the panel draws nothing more. Otherwise it draws the
    // welcome lines, whose tops and font sizes scale with the panel.
    if (! banks.isEmpty() && interfaceBankSize != 0)
        return;

    struct Line { float top; const char* text; juce::uint32 colour; float fontScale; };

    static const Line lines[] =
    {
        { 0.2f,   "Welcome to Brisvane!",                                                   0xffffa500, 0.026f },
        { 0.27f,  "The center of the Quorvella Automation Interface system.",               0xffffa500, 0.026f },
        { 0.4f,   "The BRISVANE is currently not configured.",                              0xffffffff, 0.019f },
        { 0.445f, "To enable automatic configuration, connect and power-up the system.",    0xffffffff, 0.019f },
        { 0.55f,  "Once configured, to customize the MIX VIEW layout,",                     0xffffffff, 0.019f },
        { 0.595f, "Open: SETUP, and select: EDIT LAYOUT.",                                  0xffffffff, 0.019f },
    };

    for (const auto& line : lines)
    {
        g.setColour (juce::Colour (line.colour));
        g.setFont (juce::Font (line.fontScale * W, juce::Font::plain));
        g.drawText (line.text, juce::Rectangle<int> (0, (int) (line.top * H), (int) W, (int) (0.1f * H)),
                    juce::Justification::centredTop, true);
    }
}

//==============================================================================
void MixViewPanel::enterEditMode()
{
    editMode = true;
    saveLayoutButton.setVisible (true);
    hintLabel.setVisible (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    for (auto* bank : banks)
        bank->setDragEnabled (true);

    repaint();
}

void MixViewPanel::leaveEditMode()
{
    editMode = false;
    saveLayoutButton.setVisible (false);
    hintLabel.setVisible (false);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    for (auto* bank : banks)
        bank->setDragEnabled (false);
}

void MixViewPanel::exitEditMode()
{
    leaveEditMode();
    repaint();
}

void MixViewPanel::handleBankDrag (BankComponent* bank, const juce::MouseEvent& event)
{
    if (bank == nullptr)
        return;

    const auto idx = bank->bankIndex;

    if (! juce::isPositiveAndBelow (idx, banks.size()))
        return;

    const auto x = event.getEventRelativeTo (this).getPosition().x;
    const int n = getShownSlotCount();

    if (n < 1)
        return;

    const auto geometry = getSlotGeometry (n);
    int target = 0;

    // The target slot is the number of slot centres to the left of the mouse, clamped to the last
    // slot. With the four-slot example the centres are at 305, 435, 565 and 695, so x = 500 gives
    // slot 2.
    for (int i = 0; i < n; ++i)
        if ((float) i * (geometry.gap + geometry.bankWidth) + geometry.left + geometry.bankWidth * 0.5f < (float) x)
            ++target;

    target = juce::jmin (target, n - 1);

    const auto p = displayOrder.indexOf (idx);

    if (p < 0 || p == target)
        return;

    // The move shifts every bank between the old slot and the new one by one place, and each move
    // is saved at once.
    displayOrder.move (p, target);
    resized();
    saveBankOrder();
}

//==============================================================================
void MixViewPanel::setFaderValue (juce::uint8 channel, juce::uint16 level)
{
    showOnLargeFader (channel, &FaderSlider::value, level);
}

void MixViewPanel::setDawLevelValue (juce::uint8 channel, juce::uint16 level)
{
    showOnLargeFader (channel, &FaderSlider::dawLevel, level);
}

void MixViewPanel::showOnLargeFader (juce::uint8 channel, float FaderSlider::* field, juce::uint16 level)
{
    if (channel >= 128)
        return;

    // The level is converted once and written into the field the caller chose, value or dawLevel.
    const auto percent = levelToPercent (level);

    if (auto* bank = banks[channel / 8])
        if (auto* fader = bank->largeFaders[channel % 8])
            showIfChanged (*fader, fader->*field, percent);

    // Channel 0 is also drawn on the master fader.
    if (channel == 0 && extendedLayout)
        showIfChanged (masterFader, masterFader.*field, percent);
}

void MixViewPanel::setAutomatableCtrlValues (juce::uint8 channel, juce::uint16 bits)
{
    if (channel >= 128)
        return;

    auto* bank = banks[channel / 8];
    auto* strip = bank != nullptr ? bank->automationStrips[channel % 8] : nullptr;

    if (strip == nullptr)
        return;

    // Switch k shows bit k, so bits 0x005 turns switches 0 and 2 on and all the others off.
    for (int k = 0; k < AutomationStrip::numSwitches; ++k)
        if (auto* button = strip->buttons[k])
            showIfChanged (*button, button->state, ((bits >> k) & 1) != 0);
}

//==============================================================================
void MixViewPanel::loadBankOrder()
{
    // Nothing is loaded until the system size is known and the order has entries.
    if (interfaceBankSize == 0 || displayOrder.isEmpty())
        return;

    const auto stored = orderFile.readStoredOrder();

    if (! stored)
        return;

    // orderFor judges whether the stored order fits the present bank and slot counts; if it does
    // not fit, the present order stays.
    if (auto order = BankOrderFile::orderFor (*stored, banks.size(), getShownSlotCount()))
        displayOrder = *order;

    // The panel is laid out whenever the file held an order, even when that order did not fit.
    resized();
}

void MixViewPanel::saveBankOrder()
{
    juce::String whyNotWritten;
    // noteSave receives both the outcome and the reason, and raises the warning once for each run
    // of failures.
    const auto written = orderFile.save (displayOrder, &whyNotWritten);
    orderSaveWarning.noteSave (orderFile.getFile(), written, whyNotWritten);
}

void MixViewPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only a press from one of this panel's own banks is passed on. The press is copied into this
    // panel's fields before the message goes out.
    for (auto* bank : banks)
    {
        if (bank == source)
        {
            lastEventChannel = bank->lastEventChannel;
            lastEventSwitch = bank->lastEventSwitch;
            lastEventState = bank->lastEventState;
            sendChangeMessage();
            return;
        }
    }
}

void MixViewPanel::timerCallback()
{
    // The panel lays itself out once, then stops the timer, so each start of the timer gives a
    // single delayed layout.
    resized();
    stopTimer();
}
