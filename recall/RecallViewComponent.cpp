/*
 * Shows the recallable controls of the console laid over section pictures, either one strip at a
 * time or, in bank mode, one section across eight channels. It compares each control with a target
 * value read from a snapshot file. refresh reads the snapshot and, when the targets, channel count
 * or console type differ from what was last built, rebuilds in the fixed order loadConfigsFile,
 * drawObjects, applyTargets; resized and resizeObjects then place the objects. Button clicks and
 * channel picks are queued in pageActions and announced by a change message. A software snapshot
 * scan steps through the channels on a timer and hands the scanned values to onSnapshotScanned.
 */
#include "recall/RecallViewComponent.h"
#include "core/JsonNul.h"
#include "core/RecallSnapshotFile.h"
#include "recall/ConsoleLayoutDocument.h"
#include "recall/RecallImages.h"
#include "recall/faderObject.h"
#include "recall/knobObject.h"
#include "recall/knobSwitchObject.h"
#include "recall/ledObject.h"
#include "recall/switchObject.h"
#include "recall/thumbObject.h"

namespace
{
    const juce::StringArray modelNames { "SL911J SSL9K CLASSIC", "SL911J SSL9K STEREO" };
    const juce::StringArray sectionNames { "Assign", "Dynamics", "EQ", "Cues", "Monitor" };

    // Indices into buttons: the four buttons of the bottom row, then section s at
    // firstSectionButton + s, from 4 to 8.
    constexpr int previousButton = 0, modeButton = 1, snapshotButton = 2, nextButton = 3, firstSectionButton = 4;

    // The tests run in order, so an exact "led" wins first and "switch_g" is caught before the
    // general "switch" test. A type that matches nothing becomes a plain recallObject.
    std::unique_ptr<recallObject> makeObject (const juce::var& control, int id, int channel, int section)
    {
        const auto type = control["type"].toString();

        if (type == "led")
            return std::make_unique<ledObject> (id, channel, section, type);

        if (type.equalsIgnoreCase ("PotSwitch"))
            return std::make_unique<knobSwitchObject> (id, channel, section, type);

        // The knob's colour is the text after its first five characters; "knob_blue" gives "blue",
        // the name RecallImages::knob looks up.
        if (type.contains ("knob"))
            return std::make_unique<knobObject> (id, channel, section, type, type.substring (5));

        if (type == "switch_g")
            return std::make_unique<thumbObject> (id, channel, section, type);

        if (type.contains ("switch"))
            return std::make_unique<switchObject> (id, channel, section, type, control["label"], control["color"].toString());

        if (type == "fader")
            return std::make_unique<faderObject> (id, channel, section, type);

        return std::make_unique<recallObject> (id, channel, section, type);
    }
}

//==============================================================================
RecallViewComponent::RecallViewComponent()
{
    std::vector<juce::Image> sectionImages;

    // One list of section pictures serves both models; paint finds it through the layout's "model"
    // field.
    for (int i = 0; i < numSections; ++i)
        sectionImages.push_back (RecallImages::section (i));

    for (auto& model : modelNames)
        textures[model] = sectionImages;

    const auto documentText = ConsoleLayoutDocument::getEmbeddedText();

    // Both keys hold a parse of the same embedded text. If a parse fails, its error is kept in
    // layoutError.
    for (auto& key : { juce::String ("SL911JSSL9K"), juce::String ("SL911JSSL9K_stereo") })
    {
        juce::String error;
        layouts[key] = ConsoleLayoutDocument::parse (documentText, error);

        if (error.isNotEmpty())
            layoutError = error;
    }

    // Nine buttons are made hidden; only the bottom row, 0 to 3, is shown here, and the section
    // buttons appear in bank mode.
    for (int i = 0; i < 9; ++i)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String (i)));
        button->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff444444));
        button->setLookAndFeel (&buttonLookAndFeel);
        button->onClick = [this, i] { buttonClicked (i); };
        addChildComponent (button);
    }

    for (int i = 0; i < firstSectionButton; ++i)
        buttons[i]->setVisible (true);

    for (int i = firstSectionButton; i < 9; ++i)
        buttons[i]->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xf0914e22));

    buttons[modeButton]->setButtonText (bankMode ? "To Strip Mode" : "To Bank Mode");
    buttons[snapshotButton]->setButtonText ("Take Snapshot");

    // Section s gets sectionNames[s], so button 4 reads "Assign" and button 8 "Monitor".
    for (int s = numSections - 1; s >= 0; --s)
        buttons[firstSectionButton + s]->setButtonText (sectionNames[s]);

    // The two arrows use glyphLookAndFeel, whose typeface is chosen to carry these glyphs.
    buttons[previousButton]->setLookAndFeel (&glyphLookAndFeel);
    buttons[nextButton]->setLookAndFeel (&glyphLookAndFeel);
    buttons[previousButton]->setButtonText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x90")));
    buttons[nextButton]->setButtonText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92")));

    buttons[snapshotButton]->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xf0914e22));
    buttons[snapshotButton]->setColour (juce::TextButton::buttonColourId, juce::Colour (0xf0914e22));
    buttons[snapshotButton]->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xfff17a26));
    buttons[modeButton]->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff222222));

    // The page starts on channel 0, so there is nothing before it.
    setArrowEnabled (previousButton, false);
    setArrowEnabled (nextButton, true);

    snapshotStatusButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    snapshotStatusButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    snapshotStatusButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    snapshotStatusButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    snapshotStatusButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    // The status button only asks the owner to open the FILE page, and does nothing if no callback
    // is set.
    snapshotStatusButton.onClick = [this]
    {
        if (onShowFilePage)
            onShowFilePage();
    };
    addAndMakeVisible (snapshotStatusButton);

    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff71fa26));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff222222));
    progressBar.setLookAndFeel (&progressLookAndFeel);
    addChildComponent (progressBar);

    auto setUpLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (14.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
        label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    };

    auto setUpCombo = [this] (juce::ComboBox& combo)
    {
        combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff333333));
        combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff17a26));
        combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff555555));
        combo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffaaaaaa));
        combo.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (combo);
    };

    setUpLabel (bankLabel, "Bank");
    setUpCombo (bankCombo);

    // Twelve banks are listed until setSystemSize rebuilds the list from the real channel count.
    for (int i = 1; i <= 12; ++i)
        bankCombo.addItem (juce::String (i), i);

    bankCombo.setSelectedId (1, juce::dontSendNotification);
    bankCombo.onChange = [this] { pickChannel (channelOfBankItem (bankCombo.getSelectedId())); };
    // Called after the items exist, because the callbacks are attached to each item of the
    // picker's root menu.
    pickAtTheClick (bankCombo);

    setUpLabel (stripLabel, "Strip");
    setUpCombo (channelCombo);
    channelCombo.setSelectedId (1, juce::dontSendNotification);
    channelCombo.onChange = [this] { pickChannel (channelOfChannelItem (channelCombo.getSelectedId())); };

    bankLabel.setVisible (false);
    bankCombo.setVisible (false);
    stripLabel.setVisible (true);
    channelCombo.setVisible (true);
}

RecallViewComponent::~RecallViewComponent()
{
    // The timer goes first, so no scan tick runs during teardown. The objects leave the page
    // before they are deleted. Each button drops its look-and-feel before the look-and-feel
    // members are destroyed.
    scanTimer.reset();
    removeObjectsFromPage();
    objects.clear();

    for (int i = buttons.size(); --i >= 0;)
        buttons[i]->setLookAndFeel (nullptr);

    buttons.clear();
    progressBar.setLookAndFeel (nullptr);
}

//==============================================================================
void RecallViewComponent::setSystemSize (int channelCount)
{
    systemSize = channelCount;

    // Example: 40 channels give (40 - 1) / 8 = 4 banks and 40 - 8 = 32 strips; each list has at
    // least one item.
    const auto banks = juce::jmax (1, (channelCount - 1) / 8);
    bankCombo.clear (juce::dontSendNotification);

    for (int i = 1; i <= banks; ++i)
        bankCombo.addItem (juce::String (i), i);

    bankCombo.setSelectedId (1, juce::dontSendNotification);

    const auto channels = juce::jmax (1, channelCount - 8);
    channelCombo.clear (juce::dontSendNotification);

    for (int i = 1; i <= channels; ++i)
        channelCombo.addItem (juce::String (i), i);

    channelCombo.setSelectedId (1, juce::dontSendNotification);

    // Clearing the pickers dropped their items, so the pick-at-the-click callbacks are attached
    // again.
    pickAtTheClick (bankCombo);
    pickAtTheClick (channelCombo);
}

//==============================================================================
int RecallViewComponent::channelOfBankItem (int itemId) noexcept
{
    // Bank item 1 is channel 0 and item 3 is channel 16.
    return itemId * 8 - 8;
}

int RecallViewComponent::channelOfChannelItem (int itemId) noexcept
{
    // No selection (id 0) names no channel.
    return itemId > 0 ? itemId - 1 : -1;
}

void RecallViewComponent::pickAtTheClick (juce::ComboBox& picker)
{
    // Each item gets a callback run on its click, ahead of the picker's onChange. The callback
    // holds the picker by reference, which is safe because both pickers are members of this page.
    auto* items = picker.getRootMenu();

    for (juce::PopupMenu::MenuItemIterator it (*items); it.next();)
    {
        auto& item = it.getItem();
        const auto id = item.itemID;
        item.customCallback = new ItemPickedAtTheClick ([this, &picker, id]
        {
            // Picking the item already shown changes nothing, as the picker's own change would not either.
            if (id != picker.getSelectedId())
                pickChannel (&picker == &bankCombo ? channelOfBankItem (id) : channelOfChannelItem (id));
        });
    }
}

void RecallViewComponent::pickChannel (int channel)
{
    // A pick is ignored during a scan and outside channels 0 to systemSize - 9; with 40 channels
    // that is 0 to 31.
    if (scanRunning || channel < 0 || channel >= systemSize - 8)
        return;

    // Shows the channel in both pickers without a change of their own, so the pick is not made twice.
    setTargetChannel (channel);
    // The pick is queued with its channel, then change listeners are told.
    pageActions.push (channelPickedAction, { { "channel", channel } });
    sendChangeMessage();
}

//==============================================================================
void RecallViewComponent::removeObjectsFromPage()
{
    // The objects were added after the page's own controls, so taking them off from the end finds each at
    // once; deleting them while still children would search the child list for every one.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (dynamic_cast<recallObject*> (getChildComponent (i)) != nullptr)
            removeChildComponent (i);
}

void RecallViewComponent::loadConfigsFile()
{
    // Example: console type "K" loads the stereo layout. A void layout leaves configs untouched,
    // so after refresh has cleared configs nothing is drawn.
    auto& layout = layouts[ConsoleLayoutDocument::layoutKeyFor (consoleType)];

    if (! layout.isVoid())
    {
        configs.clear();
        configs.add (layout);
    }

    removeObjectsFromPage();
    objects.clear();
    // Clearing built.valid makes the next refresh rebuild even if the targets are unchanged.
    built.valid = false;

    // Each channel is refilled with slotsPerChannel placeholders of type "none". They are not
    // added to the page, and drawObjects replaces those the layout names.
    for (int channel = 0; channel < systemSize; ++channel)
    {
        auto* list = objects.add (new juce::OwnedArray<recallObject>());
        list->ensureStorageAllocated (slotsPerChannel);

        for (int id = 0; id < slotsPerChannel; ++id)
            list->add (new recallObject (id, channel, 0, "none"));
    }
}

void RecallViewComponent::drawObjects()
{
    if (configs.isEmpty())
        return;

    // At most numSections strips are used, and strip s stands for section s.
    const auto strips = configs.getReference (0)["strips"];
    const auto numStrips = juce::jmin (numSections, strips.size());
    const auto channels = juce::jmin (systemSize, objects.size());

    for (int channel = 0; channel < channels; ++channel)
    {
        auto& list = *objects.getUnchecked (channel);

        for (int s = 0; s < numStrips; ++s)
        {
            const auto controls = strips[s]["controls"];

            for (int i = 0; i < controls.size(); ++i)
            {
                const auto& control = controls[i];
                const auto id = (int) control["id"];

                // A control whose id is outside 0 to objectsPerChannel - 1 is skipped.
                if (! juce::isPositiveAndBelow (id, objectsPerChannel))
                    continue;

                auto object = makeObject (control, id, channel, s);
                // The object becomes a hidden child, and list.set deletes the placeholder it
                // replaces. resizeObjects later shows and places it.
                addChildComponent (object.get());
                list.set (id, object.release(), true);
            }
        }
    }
}

//==============================================================================
RecallViewComponent::SnapshotContent RecallViewComponent::readSnapshot (const juce::File& file)
{
    SnapshotContent content;
    content.status = "No snapshot loaded";

    // An unset or missing file keeps the status "No snapshot loaded" with loaded false and no
    // values.
    if (file == juce::File() || ! file.existsAsFile())
        return content;

    const auto read = RecallSnapshotFile::load (file);

    if (! read.has_value())
    {
        content.status = "Error loading snapshot";
        return content;
    }

    const auto& document = *read;
    const auto title = document["title"].toString();

    // A snapshot titled "Default Snapshot" counts as none: it gives no values and the same status
    // as no file.
    if (title == "Default Snapshot")
        return content;

    content.loaded = true;
    content.status = "Current: " + JsonNul::shown (title);

    if (auto* data = document["data"].getArray())
    {
        content.values.ensureStorageAllocated (data->size());

        // A control value lies in 0 to 1; anything else in a file edited by hand is taken at the nearer end.
        for (auto& element : *data)
        {
            const auto number = (double) element;
            // Example: 1.3 becomes 1.0, -0.2 becomes 0.0, and a non-finite number becomes 0.0.
            content.values.add (std::isfinite (number) ? (float) juce::jlimit (0.0, 1.0, number) : 0.0f);
        }
    }

    return content;
}

void RecallViewComponent::applyTargets()
{
    // Example: a tolerancePercent of 5 gives every object a tolerance of 0.05.
    const auto tolerance = (float) tolerancePercent / 100.0f;

    for (int channel = 0; channel < objects.size(); ++channel)
    {
        auto& list = *objects.getUnchecked (channel);

        for (int slot = 0; slot < list.size(); ++slot)
        {
            auto* object = list.getUnchecked (slot);
            // Targets are stored channel after channel; slot 5 of channel 2 sits at 2 *
            // objectsPerChannel + 5.
            const auto index = channel * objectsPerChannel + slot;

            // A snapshot shorter than the console names no target for the controls past its end: they
            // are compared with nothing rather than with 0.
            if (noSnapshotLoaded || slot >= objectsPerChannel || index >= targetValues.size())
            {
                object->noTarget = true;
            }
            else
            {
                object->noTarget = false;
                object->updateTarget (targetValues.getUnchecked (index));
            }

            object->tolerance = tolerance;
        }
    }

    // refresh compares this record to decide whether to rebuild.
    built.valid = true;
    built.channelCount = systemSize;
    built.consoleType = consoleType;
}

void RecallViewComponent::refresh()
{
    auto content = readSnapshot (snapshotFile);
    snapshotStatusButton.setButtonText (content.status);

    // The targets count as unchanged only when both the loaded state and every value match the
    // previous ones. The new values are swapped in either way.
    const bool sameTargets = content.loaded == ! noSnapshotLoaded && content.values == targetValues;
    noSnapshotLoaded = ! content.loaded;
    targetValues.swapWith (content.values);

    // Rebuilds when the targets changed, nothing has been built, or the channel count or console
    // type differs from the last build.
    if (! (sameTargets && built.valid && built.channelCount == systemSize && built.consoleType == consoleType))
    {
        configs.clear();
        loadConfigsFile();
        drawObjects();
        applyTargets();
    }

    // Even without a rebuild, the current channel is shown again and everything is placed again.
    setTargetChannel (targetChannel);
    resized();

    // While a scan runs, the arrows are left as the scan set them.
    if (! bankMode && ! scanRunning)
        updateArrows();
}

void RecallViewComponent::setConsoleType (const juce::String& type)
{
    // Rebuilds at once for the new type with the targets already held; unlike refresh, it reads no
    // file.
    consoleType = type;
    loadConfigsFile();
    drawObjects();
    applyTargets();
    resized();
    repaint();
}

//==============================================================================
void RecallViewComponent::setArrowEnabled (int index, bool enabled)
{
    buttons[index]->setEnabled (enabled);
    // A disabled arrow is dimmed to 0.2 alpha.
    buttons[index]->setAlpha (enabled ? 1.0f : 0.2f);
}

void RecallViewComponent::updateArrows()
{
    if (bankMode)
    {
        setArrowEnabled (previousButton, targetChannel >= 8);
        // Bank mode: Previous is on from the second bank. Next is on while the bank is below the
        // last; with 40 channels the limit is (40 - 1) / 8 - 1 = 3, so Next turns off at channel
        // 24.
        setArrowEnabled (nextButton, targetChannel / 8 < (systemSize - 1) / 8 - 1);
    }
    else
    {
        setArrowEnabled (previousButton, targetChannel > 0);
        // Strip mode: with 40 channels Next turns off at channel 31, the last one pickChannel
        // accepts.
        setArrowEnabled (nextButton, targetChannel < systemSize - 9);
    }
}

void RecallViewComponent::setTargetChannel (int channel)
{
    // Same range as pickChannel; an out-of-range channel changes nothing.
    if (channel < 0 || channel >= systemSize - 8)
        return;

    targetChannel = channel;

    const auto channels = juce::jmin (systemSize, objects.size());

    for (int c = 0; c < channels; ++c)
    {
        // In bank mode every object is hidden here, and setSection below shows the bank's section
        // again through resizeObjects.
        const bool show = ! bankMode && c == targetChannel;

        for (auto* object : *objects.getUnchecked (c))
            if (object != nullptr && ! object->isPlaceholder())
                object->setVisible (show);
    }

    if (! scanRunning)
        updateArrows();

    if (bankMode)
    {
        setSection (section);
    }
    else
    {
        resizeObjects();

        if (dataModel != nullptr)
        {
            refreshChannelFromDataModel (targetChannel);
            repaint();
        }
    }

    // Both pickers follow without notification, so their onChange does not pick again. Example:
    // channel 17 shows bank 3 and strip 18.
    bankCombo.setSelectedId (targetChannel / 8 + 1, juce::dontSendNotification);
    channelCombo.setSelectedId (targetChannel + 1, juce::dontSendNotification);
    repaint();
}

void RecallViewComponent::setSection (int newSection)
{
    section = newSection;

    // Exactly one section button is left on: the one for the new section.
    for (int s = 0; s < numSections; ++s)
        buttons[firstSectionButton + s]->setToggleState (s == section, juce::dontSendNotification);

    resizeObjects();

    if (dataModel != nullptr)
    {
        if (bankMode)
        {
            // The eight channels of the shown bank are read; refreshChannelFromDataModel skips
            // objects of other sections.
            for (int i = 0; i < 8; ++i)
                refreshChannelFromDataModel (getBankStart() + i);
        }
        else
        {
            refreshChannelFromDataModel (targetChannel);
        }

        repaint();
    }

    repaint();
}

void RecallViewComponent::setBankMode (bool on)
{
    // The caption is set even when the mode does not change.
    buttons[modeButton]->setButtonText (on ? "To Strip Mode" : "To Bank Mode");

    if (on == bankMode)
        return;

    bankMode = on;

    for (int s = 0; s < numSections; ++s)
        buttons[firstSectionButton + s]->setVisible (bankMode);

    bankLabel.setVisible (bankMode);
    bankCombo.setVisible (bankMode);
    stripLabel.setVisible (! bankMode);
    channelCombo.setVisible (! bankMode);

    // The current section's button is turned on, so the row shows a selection when it appears.
    buttons[firstSectionButton + section]->setToggleState (true, juce::dontSendNotification);
    buttons[modeButton]->setToggleState (bankMode, juce::dontSendNotification);

    // Applying the channel again redoes visibility, values and pickers for the new mode.
    setTargetChannel (targetChannel);
    resized();
}

void RecallViewComponent::refreshChannelFromDataModel (int channel)
{
    // Does nothing without a data model, or for a channel without an object list.
    if (dataModel == nullptr || channel >= systemSize || ! juce::isPositiveAndBelow (channel, objects.size()))
        return;

    auto& list = *objects.getUnchecked (channel);
    const auto count = juce::jmin (objectsPerChannel, list.size());

    for (int id = 0; id < count; ++id)
    {
        auto* object = list.getUnchecked (id);

        if (object == nullptr || object->isPlaceholder())
            continue;

        // Only objects in view take values: in bank mode those of the shown section, in strip mode
        // those of the target channel.
        if (bankMode ? object->section != section : channel != targetChannel)
            continue;

        // The current value is read from the data model's atomic with relaxed ordering.
        object->updateValue (dataModel->getObject (channel, id).value.load (std::memory_order_relaxed));
    }

    repaint();
}

void RecallViewComponent::startSoftwareSnapshot()
{
    // Without a channel to scan nothing starts: no empty snapshot is offered as a real one.
    if (dataModel == nullptr || scanRunning || ! scan.start (systemSize))
        return;

    // scanRunning is set before anything else, so pickChannel and buttonClicked ignore input from
    // here on.
    scanRunning = true;

    // Bank mode is noted in restoreBankMode and then left, because the scan shows one strip at a
    // time.
    if (bankMode)
        restoreBankMode = true;

    setBankMode (false);

    progress = 0.0;
    progressBar.setVisible (true);

    // Every button but the snapshot one is disabled, since that one becomes Cancel.
    for (int i = 0; i < buttons.size(); ++i)
    {
        if (i == snapshotButton)
            continue;

        buttons[i]->setEnabled (false);
        buttons[i]->setAlpha (0.2f);
    }

    snapshotStatusButton.setAlpha (0.5f);

    auto* cancel = buttons[snapshotButton];
    cancel->setButtonText ("Cancel");
    cancel->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffcc3333));
    cancel->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffcc3333));
    cancel->setEnabled (true);

    bankCombo.setEnabled (false);
    channelCombo.setEnabled (false);

    // The timer exists before channel 0 is shown, and ticks then come every 500 ms.
    scanTimer = std::make_unique<SoftwareSnapshotTimer> (*this);
    selectScanChannel (0);
    scanTimer->startTimer (500);
}

void RecallViewComponent::selectScanChannel (int channel)
{
    // Shows the channel and passes it to onTargetChannelChanged, if one is set.
    setTargetChannel (channel);

    if (onTargetChannelChanged)
        onTargetChannelChanged (channel);
}

void RecallViewComponent::softwareSnapshotTick()
{
    // A tick after the scan was stopped, or with no data model, ends the scan.
    if (! scanRunning || dataModel == nullptr)
    {
        stopSoftwareSnapshot();
        return;
    }

    // tick gives the next channel to show, or a negative number once every channel is scanned.
    const auto next = scan.tick (*dataModel);
    progress = scan.getProgress();

    if (next >= 0)
    {
        selectScanChannel (next);
        return;
    }

    // With no receiver, the scanned values are dropped and the scan just ends.
    if (onSnapshotScanned == nullptr)
    {
        stopSoftwareSnapshot();
        return;
    }

    // The values are taken first, because the FILE page callback below stops the scan.
    const auto values = scan.makeValues();

    // Showing the FILE page stops the scan and deletes its timer, the one running this tick:
    // from here on only the page's own members are used.
    if (onShowFilePage)
        onShowFilePage();

    onSnapshotScanned (values);
    // If the FILE page already stopped the scan, this returns at once.
    stopSoftwareSnapshot();
}

void RecallViewComponent::stopSoftwareSnapshot()
{
    if (! scanRunning)
        return;

    scanTimer.reset();
    scan.stop();
    scanRunning = false;
    progress = 0.0;
    progressBar.setVisible (false);

    // Every button, both arrows included, is enabled again at full alpha.
    for (auto* button : buttons)
    {
        button->setEnabled (true);
        button->setAlpha (1.0f);
    }

    snapshotStatusButton.setAlpha (1.0f);

    auto* take = buttons[snapshotButton];
    take->setButtonText ("Take Snapshot");
    take->setColour (juce::TextButton::buttonColourId, juce::Colour (0xf0914e22));
    take->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xf0914e22));

    bankCombo.setEnabled (true);
    channelCombo.setEnabled (true);
}

void RecallViewComponent::buttonClicked (int index)
{
    // The snapshot button starts a scan, or cancels one that is running.
    if (index == snapshotButton)
    {
        if (scanRunning)
            stopSoftwareSnapshot();
        else
            startSoftwareSnapshot();

        return;
    }

    if (scanRunning)
        return;

    // Any other click during a scan is ignored. Otherwise its index is kept in actionCode and
    // queued for the listeners.
    actionCode = index;
    pageActions.push (index);
    sendChangeMessage();
}

//==============================================================================
void RecallViewComponent::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // All sizes are fractions of the page, and m is a margin of 2 pixels per 1024 of width.
    // Example: at 1024 by 760 the bottom row sits at y = 608 and is 53 high.
    const auto m = 2.0f * W / 1024.0f;

    const auto rowY = (int) (72.0f * H / 90.0f);
    const auto rowH = (int) (7.0f * H / 100.0f);

    snapshotStatusButton.setBounds ((int) (36.0f * W / 100.0f), rowY, (int) (28.0f * W / 100.0f), rowH);
    // The progress bar fills the status frame drawn in paint, inset by m on each side.
    progressBar.setBounds ((int) (W / 2.0f - 140.0f * W / 1024.0f + m), (int) (610.0f * H / 760.0f + m),
                           (int) (280.0f * W / 1024.0f - 2.0f * m), (int) (50.0f * H / 760.0f - m));

    buttons[previousButton]->setBounds ((int) (W / 100.0f), rowY, (int) (8.0f * W / 100.0f), rowH);
    buttons[modeButton]->setBounds ((int) (10.0f * W / 100.0f), rowY, (int) (16.0f * W / 100.0f), rowH);
    buttons[snapshotButton]->setBounds ((int) (65.0f * W / 100.0f), rowY, (int) (24.0f * W / 100.0f), rowH);
    buttons[nextButton]->setBounds ((int) (90.0f * W / 100.0f), rowY, (int) (8.0f * W / 100.0f), rowH);

    // The labels share one place and the pickers another; only those of the current mode are
    // visible.
    const auto labelY = (int) (72.0f * H / 90.0f + 0.1f * 7.0f * H / 100.0f);
    const auto labelH = (int) (0.8f * 7.0f * H / 100.0f);
    const juce::Rectangle<int> labelArea ((int) (25.0f * W / 100.0f + 0.5f * W / 100.0f), labelY, (int) (4.0f * W / 100.0f), labelH);
    const juce::Rectangle<int> pickerArea ((int) (25.0f * W / 100.0f + 4.0f * W / 100.0f + 0.5f * W / 100.0f), labelY,
                                           (int) (6.0f * W / 100.0f), labelH);
    bankLabel.setBounds (labelArea);
    stripLabel.setBounds (labelArea);
    bankCombo.setBounds (pickerArea);
    channelCombo.setBounds (pickerArea);

    // The section buttons run right to left: "Monitor" leftmost, "Assign" rightmost.
    const auto sectionY = (int) (733.0f * H / 1000.0f);
    const auto sectionW = (int) (18.0f * W / 100.0f);
    const auto sectionH = (int) (4.0f * H / 100.0f);

    // Example: button s sits at (81 - 20 s)% of the width, so Assign is at 81% and Monitor at 1%.
    for (int s = 0; s < numSections; ++s)
        buttons[firstSectionButton + s]->setBounds ((int) ((float) (81 - 20 * s) * W / 100.0f), sectionY, sectionW, sectionH);

    resizeObjects();
}

void RecallViewComponent::resizeObjects()
{
    // Nothing can be placed before a layout is loaded.
    if (configs.isEmpty())
        return;

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto strips = configs.getReference (0)["strips"];
    const auto numStrips = juce::jmin (numSections, strips.size());
    const auto bankStart = getBankStart();

    for (int c = 0; c < systemSize && c < objects.size(); ++c)
    {
        auto& list = *objects.getUnchecked (c);

        for (int s = 0; s < numStrips; ++s)
        {
            const auto& strip = strips[s];
            const auto controls = strip["controls"];
            // In bank mode a strip is in view for the shown section on the eight channels of the
            // bank; in strip mode every strip of the target channel is in view.
            const auto inView = bankMode ? (s == section && c >= bankStart && c < bankStart + 8)
                                         : c == targetChannel;

            if (! inView)
            {
                for (int i = 0; i < controls.size(); ++i)
                    if (auto* object = list[(int) controls[i]["id"]])
                        object->setVisible (false);

                continue;
            }

            // A and B are the height and width one strip takes. In bank mode each channel gets an
            // eighth of the width. In strip mode section s gets the (s + 1)th of seven columns,
            // leaving the first one empty.
            const auto A = bankMode ? 7.0f * H / 10.0f : 7.0f * H / 9.0f;
            const auto B = bankMode ? W / 8.0f : W / 7.0f;
            const auto offX = bankMode ? (float) (c % 8) * W / 8.0f : (float) (s + 1) * W / 7.0f;
            const auto offY = bankMode ? H / 30.0f : 0.0f;
            // Control centres are given in units of the strip's own width and height from the
            // layout.
            const auto sw = (float) (double) strip["width"];
            const auto sh = (float) (double) strip["height"];

            for (int i = 0; i < controls.size(); ++i)
            {
                const auto& control = controls[i];
                auto* object = list[(int) control["id"]];

                if (object == nullptr || object->isPlaceholder())
                    continue;

                float w, h;
                const auto& type = object->type;

                // The size follows the object's type; switches are told apart by the last
                // character of their type name.
                if (type == "led")                  { w = 7.0f * B / 100.0f; h = w; }
                else if (type.contains ("knob"))    { w = 7.0f * B / 15.0f; h = w; }
                else if (type.contains ("switch"))
                {
                    switch (type.getLastCharacter())
                    {
                        case 'h': w = 7.0f * B / 22.0f + 10.0f; h = W / 44.0f + 10.0f; break;
                        case 'r': w = 14.0f * B / 25.0f + 10.0f; h = W / 25.0f + 10.0f; break;
                        case 'k': w = B / 6.0f + 10.0f; h = w; break;
                        case 's': w = 7.0f * B / 25.0f + 10.0f; h = w; break;
                        case 'v': w = 7.0f * B / 42.0f + 10.0f; h = W / 22.0f + 10.0f; break;
                        default:  w = 7.0f * B / 50.0f + 10.0f; h = w; break;
                    }
                }
                else if (type == "fader")           { w = 7.0f * B / 30.0f; h = 6.0f * A / 10.0f; }
                else                                { w = 7.0f * B / 50.0f; h = w; }

                const auto cx = (float) (double) control["x"];
                const auto cy = (float) (double) control["y"];

                object->setVisible (true);
                // Example: with strip width 100, control x 50 and W 700 in strip mode on section
                // 0, B = 100 and offX = 100, so the centre lands at x 150 and the left edge at 150
                // - w / 2.
                object->setBounds ((int) (cx / sw * B + offX - w / 2.0f), (int) (cy / sh * A + offY - h / 2.0f), (int) w, (int) h);
            }
        }
    }
}

void RecallViewComponent::drawSectionImage (juce::Graphics& g, const juce::Image& source, int index, juce::Rectangle<float> area)
{
    // The area is rounded to whole pixels, and an empty area draws nothing.
    const auto target = area.toNearestInt();

    if (target.isEmpty())
        return;

    auto& scaled = scaledSections[(size_t) index];

    // The rescaled picture is kept per section index and made again only when the source image or
    // the target size changes, so a repaint does not resample.
    if (scaledSectionSources[(size_t) index] != source || scaled.getBounds() != target.withZeroOrigin())
    {
        scaled = source.rescaled (target.getWidth(), target.getHeight(), juce::Graphics::highResamplingQuality);
        scaledSectionSources[(size_t) index] = source;
    }

    g.drawImageAt (scaled, target.getX(), target.getY());
}

void RecallViewComponent::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (juce::Colour (0xff000000));

    g.setColour (juce::Colour (0xff222222));
    // Dark bar behind the bottom row of buttons.
    g.fillRoundedRectangle (0.0f, 7.0f * H / 9.0f, W, H / 9.0f, 5.0f * W / 1024.0f);

    // The same area the progress bar is placed in by resized, framed in green.
    const juce::Rectangle<float> statusFrame (W / 2.0f - 140.0f * W / 1024.0f, 610.0f * H / 760.0f, 280.0f * W / 1024.0f, 50.0f * H / 760.0f);
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (statusFrame);
    g.setColour (juce::Colour (0xff00ff00));
    g.drawRect (statusFrame, 1.0f);

    // The pictures are found by the layout's "model" field; a model missing from textures draws no
    // pictures.
    const auto model = configs.isEmpty() ? juce::String() : configs.getReference (0)["model"].toString();
    const std::vector<juce::Image>* images = nullptr;

    if (auto found = textures.find (model); found != textures.end())
        images = &found->second;

    auto sectionImage = [images] (int index) -> const juce::Image*
    {
        return images != nullptr && juce::isPositiveAndBelow (index, (int) images->size()) ? &(*images)[(size_t) index] : nullptr;
    };

    if (bankMode)
    {
        const auto colW = W / 8.0f;
        const auto colH = 7.0f * H / 10.0f - 4.0f * H / 760.0f;
        const auto top = H / 30.0f;
        const auto bankStart = getBankStart();

        // One column per channel of the bank, headed by its number n + 1. Only the first and last
        // headers round their outer top corners.
        for (int n = bankStart; n < bankStart + 8; ++n)
        {
            const auto k = n - bankStart;
            const auto colX = (float) k * W / 8.0f;

            g.setColour (juce::Colour (0xff252525));
            g.fillRect (colX, top + colH / 2.0f, colW - 1.0f, colH / 2.0f);

            if (auto* image = sectionImage (section))
            {
                g.setOpacity (1.0f);
                drawSectionImage (g, *image, section, { colX, top, colW - 1.0f, colH - 5.0f * H / 760.0f });
            }

            const auto corner = 10.0f * W / 1024.0f;
            juce::Path header;
            header.addRoundedRectangle (colX, 1.0f, colW, 25.0f * H / 760.0f, corner, corner,
                                        k == 0, k == 7, false, false);
            g.setColour (juce::Colour (0xffffffff));
            g.strokePath (header, juce::PathStrokeType (1.0f));

            g.setFont (22.0f * W / 1024.0f);
            g.drawText (juce::String (n + 1), juce::Rectangle<int> ((int) colX, 1, (int) colW, (int) (26.0f * H / 760.0f)),
                        juce::Justification::centred, true);

            g.setColour (juce::Colour (0xff252525));
            g.fillRect (colX, colH + top, colW - 1.0f, 7.0f * H / 9.0f - colH - top);

            g.setColour (juce::Colour (0x88777777));
            g.drawLine (1.0f, 25.0f * H / 760.0f, 1.0f, 7.0f * H / 9.0f, 1.0f);
            g.drawLine (W - 1.0f, 25.0f * H / 760.0f, W - 1.0f, 7.0f * H / 9.0f, 1.0f);
            g.drawLine (1.0f, 7.0f * H / 9.0f, W - 1.0f, 7.0f * H / 9.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (juce::Colour (0xffc0c0c0));
        g.drawRoundedRectangle (2.0f, 2.0f, W - 4.0f * W / 1024.0f, 7.0f * H / 9.0f - 2.0f, 5.0f * W / 1024.0f, 1.0f);

        // In strip mode each of the five sections gets a grey column, from the second of seven
        // onward, with its picture drawn over it.
        for (int s = 0; s < numSections; ++s)
        {
            const juce::Rectangle<float> column ((float) (s + 1) * W / 7.0f, 3.0f * H / 760.0f, W / 7.0f - 1.0f,
                                                 7.0f * H / 9.0f - 4.0f * H / 760.0f);
            g.setColour (juce::Colour (0xffc0c0c0));
            g.fillRect (column);

            if (auto* image = sectionImage (s))
                drawSectionImage (g, *image, s, column);
        }
    }
}
