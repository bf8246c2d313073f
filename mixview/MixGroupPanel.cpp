/*
 * Builds the group manager from two GroupList rows, a caption column and two image buttons to the
 * right of a vertical rule. A row selection, a waste-bin click or a Save click each go through
 * raise. The waste bin first marks the selected button of the row it acts on.
 */
#include "mixview/MixGroupPanel.h"

#include "BinaryData.h"

namespace
{
    void setIcon (juce::ImageButton& button, const void* data, int size)
    {
        const auto image = juce::ImageCache::getFromMemory (data, size);
        // One image serves all three states, told apart only by orange overlays of different
        // shades; the image rescales with the button and keeps its proportions.
        button.setImages (false, true, true,
                          image, 1.0f, juce::Colour (0xffff5000),
                          image, 1.0f, juce::Colour (0xffff3000),
                          image, 1.0f, juce::Colour (0xffff7000));
    }
}

MixGroupPanel::MixGroupPanel()
{
    addAndMakeVisible (groupsList);
    groupsList.onSelectionChanged = [this] { raise (0); };
    addAndMakeVisible (linksList);
    linksList.onSelectionChanged = [this] { raise (1); };

    // The waste bin is added first and Save second, the order that getTrashButton, getSaveButton
    // and resized rely on.
    auto* trash = imageButtons.add (new juce::ImageButton());
    auto* save = imageButtons.add (new juce::ImageButton());
    addAndMakeVisible (trash);
    addAndMakeVisible (save);

    setIcon (*trash, BinaryData::waste_bin_png, BinaryData::waste_bin_pngSize);
    trash->onClick = [this] { trashClicked(); };
    setIcon (*save, BinaryData::floppy_disk_png, BinaryData::floppy_disk_pngSize);
    save->onClick = [this] { saveClicked(); };
}

MixGroupPanel::~MixGroupPanel() = default;

void MixGroupPanel::userTriedToCloseWindow()
{
    if (onClose != nullptr)
        onClose();
}

void MixGroupPanel::raise (int code)
{
    actionCode = code;

    if (onAction != nullptr)
        onAction();
}

void MixGroupPanel::trashClicked()
{
    GroupList* list = nullptr;
    int code = 0;

    // The groups row takes precedence; with neither row selected, nothing is marked and no action
    // is raised.
    if (groupsList.selectedIndex != -1)
    {
        list = &groupsList;
        code = 4;
    }
    else if (linksList.selectedIndex != -1)
    {
        list = &linksList;
        code = 5;
    }
    else
    {
        return;
    }

    for (int i = 0; i < GroupList::numButtons; ++i)
    {
        auto& button = list->getButton (i);
        // Marks only the selected button and clears any earlier mark in that row.
        button.isMarked = i == list->selectedIndex;
        button.repaint();
    }

    // The action also carries whatever lastDelta each row kept from its last click, since onAction
    // reads both rows.
    raise (code);
}

void MixGroupPanel::saveClicked()
{
    raise (6);
}

void MixGroupPanel::paint (juce::Graphics& g)
{
    const int h = getHeight();

    g.fillAll (juce::Colour (0xff222222));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f));
    g.drawText ("Group Manager", 10, 7, 200, 20, juce::Justification::topLeft, true);

    g.setFont (juce::Font (17.0f));
    g.drawText ("Groups:", 10, h / 3, 100, 25, juce::Justification::centredLeft, true);
    g.drawText ("Links:", 10, 2 * h / 3, 100, 25, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.fillRect (325, 0, 1, h);
    g.drawText ("Save", 335, 0, 100, h / 3, juce::Justification::centredLeft, true);
}

void MixGroupPanel::resized()
{
    // Each row sits on its caption; the waste bin and the floppy disk stand under "Save", right of the rule.
    const int h = getHeight();
    groupsList.setBounds (0, h / 3, 315, 25);
    linksList.setBounds (0, 2 * h / 3, 315, 25);
    imageButtons[0]->setBounds (335, h / 3, 36, 36);
    imageButtons[1]->setBounds (385, h / 3, 36, 36);
}
