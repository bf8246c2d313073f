/*
 * Builds the status page: two multi-select lists of MIDI input and output ports, a grid of
 * per-channel selector cells with link lamps and numbers, and buttons that raise actions for the
 * main component. Ports come from the MidiPortSystem, and updateDeviceList rebuilds a list's
 * entries in enumeration order, so a row index is also an index into a fresh enumeration. A row is
 * shown selected exactly when its entry holds an open port. Outputs are opened here directly,
 * while inputs are requested through onInputOpen and handed back through storeOpenedInput. Every
 * user event stores its code in actionCode, is queued in pageActions and is announced with a
 * change message.
 */
#include "app/setup/StatusComponent.h"

namespace
{
    // A port counts as a marker port only if its name contains this text and also the character
    // "5".
    const juce::String markerName ("QUORVELLA AUTOMATION");

    /** The lamps, logo and buttons are drawn once and kept in the image cache under these codes. */
    enum ImageCode : juce::int64
    {
        greenLampCode = 0x62726973'00000001,
        greyLampCode,
        orangeLampCode,
        logoCode,
        gearCode,
        floppyCode
    };

    // A 282-pixel square lamp: a radial gradient runs from a lighter tint 40 px up and left of the
    // centre to a darker tint at the bottom-right corner, inside a black rim 8 px wide.
    juce::Image drawLamp (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 282, 282, true);
        juce::Graphics g (image);
        const auto area = image.getBounds().toFloat().reduced (8.0f);
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f), area.getCentreX() - 40.0f, area.getCentreY() - 40.0f,
                                                 colour.darker (0.5f), area.getRight(), area.getBottom(), true));
        g.fillEllipse (area);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (area, 8.0f);
        return image;
    }

    juce::Image drawLogo()
    {
        juce::Image image (juce::Image::ARGB, 1024, 1024, true);
        juce::Graphics g (image);
        const auto area = image.getBounds().toFloat().reduced (40.0f);
        g.setColour (juce::Colour (0xff1e0e05));
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xfff17a26));
        g.drawEllipse (area, 40.0f);
        g.setFont (juce::Font (520.0f, juce::Font::bold));
        g.drawText ("Q", image.getBounds(), juce::Justification::centred, false);
        return image;
    }

    juce::Image drawGear()
    {
        // Eight teeth, each a 36 by 40 rectangle spanning 60 to 100 px above the centre and
        // rotated in 45 degree steps, are joined with a disc 144 px across.
        juce::Image image (juce::Image::ARGB, 215, 215, true);
        juce::Graphics g (image);
        juce::Path gear;
        const auto centre = image.getBounds().toFloat().getCentre();

        for (int tooth = 0; tooth < 8; ++tooth)
        {
            juce::Path toothPath;
            toothPath.addRectangle (-18.0f, -100.0f, 36.0f, 40.0f);
            toothPath.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) tooth / 8.0f)
                                                            .translated (centre));
            gear.addPath (toothPath);
        }

        gear.addEllipse (centre.x - 72.0f, centre.y - 72.0f, 144.0f, 144.0f);
        g.setColour (juce::Colours::black);
        g.fillPath (gear);

        // After the gear is filled, every pixel within 30 px of the centre is cleared, which cuts
        // a round hole through the disc.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (centre.getDistanceFrom ({ (float) x, (float) y }) < 30.0f)
                    pixels.setPixelColour (x, y, juce::Colours::transparentBlack);

        return image;
    }

    juce::Image drawFloppy()
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xfff17a26));
        g.fillRoundedRectangle (8.0f, 8.0f, 84.0f, 84.0f, 8.0f);
        g.setColour (juce::Colours::black);
        g.fillRect (26.0f, 8.0f, 48.0f, 28.0f);
        g.fillRect (20.0f, 56.0f, 60.0f, 32.0f);
        return image;
    }

    // Each image is drawn on the first request for its code only; later requests, from this page
    // or another instance, get the cached image instead of drawing again.
    juce::Image imageFromCache (ImageCode code, const std::function<juce::Image()>& draw)
    {
        auto image = juce::ImageCache::getFromHashCode (code);

        if (! image.isValid())
        {
            image = draw();
            juce::ImageCache::addImageToCache (image, code);
        }

        return image;
    }
}

//==============================================================================
StatusComponent::MidiDeviceListEntry::MidiDeviceListEntry (const juce::String& nameOfPort)
    : portName (nameOfPort)
{
}

StatusComponent::MidiDeviceListEntry::~MidiDeviceListEntry()
{
    // Both are closed because an entry in either list may hold a port.
    closeOutput();
    closeInput();
}

void StatusComponent::MidiDeviceListEntry::closeInput()
{
    // The input is stopped before it is destroyed, so that no incoming data is delivered after the
    // port is released.
    if (input != nullptr)
        input->stop();

    input.reset();
}

void StatusComponent::MidiDeviceListEntry::closeOutput()
{
    output.reset();
}

//==============================================================================
StatusComponent::MidiDeviceListBox::MidiDeviceListBox (StatusComponent& ownerPage, bool listsInputs)
    : juce::ListBox ({}, nullptr), owner (ownerPage), isInput (listsInputs)
{
    // The list box is its own model: row count and painting come from the owner's entries for this
    // direction.
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (true);
    // Clicking toggles a row alone, so several ports of one direction can be open at once.
    setClickingTogglesRowSelection (true);
}

int StatusComponent::MidiDeviceListBox::getNumRows()
{
    return owner.getEntries (isInput).size();
}

void StatusComponent::MidiDeviceListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows are made 2/11 of the list's height, at least 1 px; a list 220 px tall gets 40 px rows,
    // and a scroll step then moves one row vertically or 20 px horizontally.
    const auto wantedRowHeight = juce::jmax (1, 2 * getHeight() / 11);

    if (getRowHeight() != wantedRowHeight)
    {
        setRowHeight (wantedRowHeight);
        getViewport()->setSingleStepSizes (20, wantedRowHeight);
    }

    const auto textColour = getLookAndFeel().findColour (juce::ListBox::textColourId);

    if (rowIsSelected)
        g.fillAll (juce::Colour (0xf0914e22));

    g.setColour (textColour);
    g.setFont (juce::Font ((float) getWidth() / 18.0f));

    const auto& entries = owner.getEntries (isInput);

    // A paint call can arrive for a row the entries no longer have, and such a row gets only its
    // background.
    if (row < entries.size())
        g.drawText (entries[row]->portName, 5, 0, width, height, juce::Justification::centredLeft, true);
}

void StatusComponent::MidiDeviceListBox::selectedRowsChanged (int)
{
    // The new selection is compared with the previous one: with {0, 2} before and {2, 3} now, row
    // 0 is closed and row 3 is opened, and row 2 is left alone.
    const auto selected = getSelectedRows();

    if (selected == lastSelectedRows)
        return;

    for (int i = 0; i < lastSelectedRows.size(); ++i)
        if (! selected.contains (lastSelectedRows[i]))
            owner.closeDevice (isInput, lastSelectedRows[i]);

    for (int i = 0; i < selected.size(); ++i)
        if (! lastSelectedRows.contains (selected[i]))
            owner.openDevice (isInput, selected[i]);

    lastSelectedRows = selected;
}

void StatusComponent::MidiDeviceListBox::showSelectedRows (const juce::SparseSet<int>& rows)
{
    // lastSelectedRows is set first and the selection is changed without notification, so showing
    // the state of the ports never opens or closes one; later clicks are compared against this
    // state.
    lastSelectedRows = rows;
    updateContent();
    setSelectedRows (rows, juce::dontSendNotification);
}

//==============================================================================
StatusComponent::DeviceListLookAndFeel::DeviceListLookAndFeel()
{
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xfff17a26));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff1e0e05));
}

//==============================================================================
StatusComponent::StatusComponent (MidiPortSystem& portSystem)
    : ports (portSystem)
{
    // The lamp images are stored in members, so each selector cell and indicator draws from the
    // same image.
    greenLamp = imageFromCache (greenLampCode, [] { return drawLamp (juce::Colour (0xff20c020)); });
    greyLamp = imageFromCache (greyLampCode, [] { return drawLamp (juce::Colour (0xff707070)); });
    orangeLamp = imageFromCache (orangeLampCode, [] { return drawLamp (juce::Colour (0xfff17a26)); });
    logo = imageFromCache (logoCode, drawLogo);

    inputList = std::make_unique<MidiDeviceListBox> (*this, true);
    outputList = std::make_unique<MidiDeviceListBox> (*this, false);

    for (int i = 0; i < numChannels; ++i)
    {
        // Each channel gets a selector cell, orange when on and grey when off, that stays disabled
        // until the gear button is pressed, a grey link lamp, and a label numbered from 1.
        auto* cell = selectorCells.add (new SelectorButton());
        cell->onImage = orangeLamp;
        cell->offImage = greyLamp;
        cell->onClick = [] {};
        cell->setEnabled (false);
        cell->setCentrePosition (greyLamp.getWidth() / 2, greyLamp.getHeight() / 2);
        addAndMakeVisible (cell);

        auto* indicator = linkIndicators.add (new juce::ImageComponent());
        indicator->setImage (greyLamp, juce::RectanglePlacement::centred);
        addAndMakeVisible (indicator);

        auto* number = channelNumbers.add (new juce::Label ({}, juce::String (i + 1)));
        number->setJustificationType (juce::Justification::centred);
        number->setColour (juce::Label::textColourId, juce::Colours::white);
        number->setLookAndFeel (&labelLook);
        addAndMakeVisible (number);
    }

    for (const auto* caption : { "MIDI Input:", "MIDI Output:" })
    {
        auto* label = captionLabels.add (new juce::Label ({}, caption));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);
    }

    logoButton.setImages (false, true, true,
                          logo, 1.0f, juce::Colour (0x11ffffff),
                          logo, 1.0f, juce::Colour (0x22ffffff),
                          logo, 1.0f, juce::Colour (0x33ffffff));
    logoButton.onClick = [this]
    {
        // The count is never reset except here, so any three clicks raise the action, however far
        // apart they come.
        if (++logoClickCount < 3)
            return;

        logoClickCount = 0;
        raiseAction (logoClickedThreeTimes);
    };
    addAndMakeVisible (logoButton);

    const auto gear = imageFromCache (gearCode, drawGear);
    editButton.setImages (false, true, true,
                          gear, 1.0f, juce::Colour (0xffffffff),
                          gear, 1.0f, juce::Colour (0xaaffffff),
                          gear, 1.0f, juce::Colour (0x99ffffff));
    // The gear and the floppy take turns in the same corner: the gear enables the selector cells
    // and shows the floppy, and the floppy disables them and shows the gear.
    editButton.onClick = [this]
    {
        lockButton.setVisible (true);
        editButton.setVisible (false);
        setSelectorCellsEnabled (true);
    };
    addAndMakeVisible (editButton);

    const auto floppy = imageFromCache (floppyCode, drawFloppy);
    lockButton.setImages (false, true, true,
                          floppy, 1.0f, juce::Colour (0x11ffffff),
                          floppy, 1.0f, juce::Colour (0x22ffffff),
                          floppy, 1.0f, juce::Colour (0x33ffffff));
    lockButton.onClick = [this]
    {
        editButton.setVisible (true);
        lockButton.setVisible (false);
        setSelectorCellsEnabled (false);
    };
    // Added hidden, because the page starts with the cells locked and the gear showing.
    addChildComponent (lockButton);

    resetButton.setButtonText ("RESET CONSOLE");
    resetButton.setLookAndFeel (&buttonLook);
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    resetButton.onClick = [this]
    {
        raiseAction (resetConsole);

        // The main component shows the busy cursor while it queues the reset; nothing else would ever take it away.
        juce::Timer::callAfterDelay (busyCursorMs, [safeThis = juce::Component::SafePointer<StatusComponent> (this)]
        {
            if (safeThis != nullptr && safeThis->restoreCursor != nullptr)
                safeThis->restoreCursor();
        });
    };
    addAndMakeVisible (resetButton);

    inputList->setLookAndFeel (&listLook);
    outputList->setLookAndFeel (&listLook);
    addAndMakeVisible (*inputList);
    addAndMakeVisible (*outputList);
}

StatusComponent::~StatusComponent()
{
    // A look-and-feel must not be destroyed while a component still uses it, so the labels are
    // removed and the other controls detached before the look-and-feel members go.
    channelNumbers.clear();
    resetButton.setLookAndFeel (nullptr);
    inputList->setLookAndFeel (nullptr);
    outputList->setLookAndFeel (nullptr);
    // Closing stops every open input and releases every output before the entries are freed.
    closeAllDevices();
}

// A change message can cover several calls, so the queue keeps every code while actionCode holds
// only the last one.
void StatusComponent::raiseAction (int code)
{
    actionCode = code;
    pageActions.push (code);
    sendChangeMessage();
}

void StatusComponent::setSelectorCellsEnabled (bool enabled)
{
    for (auto* cell : selectorCells)
        cell->setEnabled (enabled);
}

bool StatusComponent::isMarkerPortName (const juce::String& name)
{
    return name.contains ("5") && name.contains (markerName);
}

juce::Array<MidiPortInfo> StatusComponent::enumerate (bool isInput) const
{
    // The ports are enumerated anew on every call, so the result follows devices as they come and
    // go.
    return isInput ? ports.getAvailableInputs() : ports.getAvailableOutputs();
}

void StatusComponent::updateDeviceList (bool isInput)
{
    const auto available = enumerate (isInput);
    auto& entries = getEntries (isInput);

    juce::StringArray names;

    for (const auto& port : available)
        names.add (port.name);

    // If the names are the same and in the same order, no entry is touched and the selection is
    // not redrawn.
    auto unchanged = entries.size() == names.size();

    for (int i = 0; unchanged && i < names.size(); ++i)
        unchanged = entries[i]->portName == names[i];

    if (unchanged)
        return;

    // The walk runs from the end so that removing entry i leaves the indexes still to be visited
    // unchanged; vanished ports that were closed are not removed here but left out by the rebuild
    // below.
    for (int i = entries.size(); --i >= 0;)
    {
        auto* entry = entries[i].get();

        if (names.contains (entry->portName))
            continue;

        const auto isOpen = isInput ? entry->input != nullptr : entry->output != nullptr;

        if (! isOpen)
            continue;

        // Losing a marker port is raised before its port is closed.
        if (isMarkerPortName (entry->portName))
            raiseAction (markerPortLost);

        closeDevice (isInput, i);
        entries.remove (i);
    }

    juce::ReferenceCountedArray<MidiDeviceListEntry> rebuilt;

    // Entries are rebuilt in the order of the new names; an entry still present is reused with its
    // open port, so the new row of each entry matches its index in the enumeration.
    for (const auto& name : names)
    {
        MidiDeviceListEntry::Ptr entry;

        for (auto& existing : entries)
        {
            if (existing->portName == name)
            {
                entry = existing;
                break;
            }
        }

        rebuilt.add (entry != nullptr ? entry : MidiDeviceListEntry::Ptr (new MidiDeviceListEntry (name)));
    }

    entries.swapWith (rebuilt);
    rebuilt.clear();

    // This runs whenever the list has changed, so every marker port is opened and announced again,
    // whether or not it was already open.
    for (int j = 0; j < names.size(); ++j)
    {
        if (! isMarkerPortName (names[j]))
            continue;

        openDevice (isInput, j);
        raiseAction (markerPortOpened);
    }

    // Rows whose entry holds a port in either direction are shown selected.
    juce::SparseSet<int> openRows;

    for (int row = 0; row < entries.size(); ++row)
        if (entries[row]->input != nullptr || entries[row]->output != nullptr)
            openRows.addRange ({ row, row + 1 });

    getList (isInput).showSelectedRows (openRows);
}

void StatusComponent::openDevice (bool isInput, int row)
{
    const auto available = enumerate (isInput);
    // The row is looked up in a fresh enumeration; a row outside it yields an empty identifier.
    const auto identifier = juce::isPositiveAndBelow (row, available.size()) ? available[row].identifier : juce::String();

    if (isInput)
    {
        // An input is opened by the main component; the row is kept for storeOpenedInput, so a
        // second input request before the first is stored redirects the result to the later row.
        pendingInputRow = row;

        if (onInputOpen != nullptr)
            onInputOpen (identifier);

        return;
    }

    // An empty identifier gives no output, and assigning that to the entry closes any output it
    // held.
    auto output = identifier.isNotEmpty() ? ports.openOutput (identifier) : nullptr;

    // A row outside the entries gives null from the array, and the opened output is then released
    // at the end of this call.
    if (auto* entry = outputEntries[row].get())
        entry->output = std::move (output);
}

void StatusComponent::storeOpenedInput (std::unique_ptr<MidiPortInput> input)
{
    // The entry is the one for the last input request; if that row no longer exists, the given
    // input is dropped.
    auto* entry = inputEntries[pendingInputRow].get();

    if (entry == nullptr)
        return;

    // Any port the entry already held is stopped and released before the new one is stored and
    // started.
    entry->closeInput();
    entry->input = std::move (input);

    if (entry->input != nullptr)
        entry->input->start();
}

void StatusComponent::closeDevice (bool isInput, int row)
{
    // An index outside the entries gives null, and nothing is closed.
    if (auto* entry = getEntries (isInput)[row].get())
    {
        if (isInput)
            entry->closeInput();
        else
            entry->closeOutput();
    }
}

void StatusComponent::closeAllDevices()
{
    for (auto* entries : { &inputEntries, &outputEntries })
    {
        for (auto& entry : *entries)
        {
            // Both directions are closed on every entry; the one an entry never holds is already
            // empty.
            entry->closeOutput();
            entry->closeInput();
        }
    }
}

void StatusComponent::setLinkIndicators (int count, bool linked)
{
    // Only the first count lamps change, at most as many as there are; a count of zero or less
    // changes none, and the lamps beyond count keep their image.
    for (int i = 0; i < juce::jmin (count, linkIndicators.size()); ++i)
    {
        linkIndicators[i]->setImage (linked ? greenLamp : greyLamp, juce::RectanglePlacement::centred);
        linkIndicators[i]->repaint();
    }
}

bool StatusComponent::keyStateChanged (bool)
{
    // While Tab is held every selector cell is put in sweep mode, and releasing it turns sweep
    // off; returning true consumes the key state change only while Tab is down.
    const auto sweep = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::tabKey);

    for (auto* cell : selectorCells)
    {
        cell->sweep = sweep;
        cell->repaint();
    }

    return sweep;
}

void StatusComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colours::black);

    // The panel is inset by a fortieth of the width at the sides and 22/1024 of the width at top
    // and bottom; at a width of 1024 that is 25.6 px, 22 px and a 10 px corner radius.
    const juce::Rectangle<float> panel (w / 40.0f, 22.0f * w / 1024.0f, w - w / 20.0f, h - 44.0f * w / 1024.0f);
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (panel, 10.0f * w / 1024.0f);
    g.setColour (juce::Colours::whitesmoke);
    g.drawRoundedRectangle (panel, 10.0f * w / 1024.0f, 1.0f);

    g.setFont (juce::Font (h / 45.0f));
    const auto captionWidth = (int) (w / 9.0f);
    const auto captionHeight = (int) (h / 10.0f);
    // The two captions sit at 300/672 and 345/672 of the height, right-aligned in the first ninth
    // of the width, beside the grid rows.
    g.drawText ("Licenses:", 0, (int) (300.0f * h / 672.0f), captionWidth, captionHeight, juce::Justification::centredRight, true);
    g.drawText ("Mthrship:", 0, (int) (345.0f * h / 672.0f), captionWidth, captionHeight, juce::Justification::centredRight, true);
}

void StatusComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto bounds = [] (float x, float y, float width, float height)
    {
        return juce::Rectangle<int> ((int) x, (int) y, (int) width, (int) height);
    };

    inputList->setBounds (bounds (w / 20.0f, h / 10.0f, 3.0f * w / 10.0f, h / 5.0f));
    // Both lists are three tenths of the width and a fifth of the height; the output list begins
    // 60% of the width to the right of the input list.
    outputList->setBounds (bounds (w / 20.0f + 60.0f * w / 100.0f, h / 10.0f, 3.0f * w / 10.0f, h / 5.0f));
    captionLabels[0]->setBounds (bounds (w / 20.0f + 10.0f * w / 100.0f, 5.0f * h / 100.0f, w / 2.0f - w / 10.0f, w / 40.0f));
    captionLabels[1]->setBounds (bounds (w / 20.0f + 70.0f * w / 100.0f, 5.0f * h / 100.0f, w / 2.0f - w / 10.0f, w / 40.0f));
    logoButton.setBounds (bounds (w / 2.0f - h / 10.0f, h / 10.0f, h / 5.0f, h / 5.0f));
    resetButton.setBounds (bounds (w / 2.0f - w / 12.0f, 35.0f * h / 100.0f, w / 6.0f, h / 16.0f));

    // The gear and floppy share these bounds, as only one of them is visible at a time.
    const auto cornerButton = bounds (w - 1.3f * (w / 20.0f), h - 1.2f * (w / 20.0f), w / 40.0f, w / 40.0f);
    editButton.setBounds (cornerButton);
    lockButton.setBounds (cornerButton);

    for (auto* label : captionLabels)
        label->setFont (juce::Font (h / 41.0f));

    // The grid step u is 22/1024 of the width, so 22 px at a width of 1024.
    const auto u = 22.0f * w / 1024.0f;

    // Only the first gridCount channels, up to numChannels, are placed; other controls keep the
    // bounds they had.
    for (int i = 0; i < juce::jmin (gridCount, numChannels); ++i)
    {
        // Columns are u apart with an extra u gap after every eight channels, and each group of 32
        // starts a new block one eighth of the height lower; at a width of 1024, channel 9 is at
        // 128 + 198 + 22 = 348 px, and channel 40 is at 128 + 176 + 22 = 326 px in the second
        // block.
        const auto x = 0.125f * w + std::floor ((float) (i % 32) * u) + (float) ((i / 8) % 4) * u;
        const auto blockOffset = std::floor ((float) (i / 32) * 0.125f * h);

        channelNumbers[i]->setFont (juce::Font (w / 90.0f));
        // The number is placed 3 px left of its cell and is larger than it, w/50 against w/68, so
        // it stays centred under the cell.
        channelNumbers[i]->setBounds (bounds (x - 3.0f, 347.0f * h / 672.0f + blockOffset, w / 50.0f, w / 50.0f));
        selectorCells[i]->setBounds (bounds (x, 327.0f * h / 672.0f + blockOffset, w / 68.0f, w / 68.0f));
        linkIndicators[i]->setBounds (bounds (x, 372.0f * h / 672.0f + blockOffset, w / 68.0f, w / 68.0f));
    }
}
