#include "files/FilesListComponent.h"
#include "core/FileStamp.h"
#include "core/OutsideFileReader.h"
#include "lookandfeel/MessageBoxes.h"

#include "BinaryData.h"

namespace
{
    const juce::Colour folderTextColour (0xff00ff00), fileTextColour (0xffff8010);
    const juce::Colour openColour (0xff0066cc), loadColour (0xff333333), editColour (0xff666666);
    const juce::Colour rowColour (0xff444444);

    bool sameBytes (const juce::File& a, const juce::File& b)
    {
        const auto stampA = FileStamp::of (a), stampB = FileStamp::of (b);

        if (! stampA || ! stampB || stampA->size != stampB->size || stampA->size > RecallSnapshotFile::maxFileBytes)
            return false;

        const auto x = OutsideFileReader::read (a, (size_t) RecallSnapshotFile::maxFileBytes);
        const auto y = OutsideFileReader::read (b, (size_t) RecallSnapshotFile::maxFileBytes);
        return x.has_value() && y.has_value() && *x == *y;
    }

    /** The scene's slot ID of a mix file: the page letter (its folder) and the slot number of "snapshot_N". */
    juce::String mixIdOf (const juce::File& file)
    {
        const auto stem = file.getFileNameWithoutExtension();

        if (! stem.startsWith ("snapshot_"))
            return {};

        return file.getParentDirectory().getFileName() + stem.substring (9);
    }
}

FilesListComponent::FilesListComponent()
{
    drawRows();
}

FilesListComponent::~FilesListComponent()
{
    cancelPendingUpdate();
}

SnapshotFileIndex::Row FilesListComponent::rowOf (const juce::File& file) const
{
    if (documents != nullptr)
        return documents->rowOf (file).value_or (SnapshotFileIndex::Row());

    return SnapshotFileIndex::readRow (file);
}

bool FilesListComponent::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;

    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName()) || sameBytes (a, b);
}

//==============================================================================
void FilesListComponent::drawRows()
{
    if (clickDepth > 0)
    {
        triggerAsyncUpdate();
        return;
    }

    cancelPendingUpdate();
    rebuildRows();
}

void FilesListComponent::handleAsyncUpdate()
{
    rebuildRows();
}

void FilesListComponent::runRowClick (std::function<void()> action)
{
    // The action may ask for a rebuild (a dialog answered at once, a deletion); it waits until the
    // click that is running has returned, so the button that runs it is never deleted under it.
    ++clickDepth;
    action();
    --clickDepth;
}

void FilesListComponent::rebuildRows()
{
    while (! deleteButtons.isEmpty()) deleteButtons.removeLast();
    while (! loadButtons.isEmpty())   loadButtons.removeLast();
    while (! editButtons.isEmpty())   editButtons.removeLast();
    while (! rowLabels.isEmpty())     rowLabels.removeLast();

    for (int i = 0; i < files.size(); ++i)
        addRow (i);

    if (! isMixList)
    {
        unloadSnap();

        for (int i = 0; i < files.size(); ++i)
            if (isSameFile (files.getReference (i), selectedFile))
                markRow (i);
    }

    resized();
    repaint();
}

void FilesListComponent::addRow (int row)
{
    const auto entry = files[row];
    juce::Label* lines[4];

    for (auto*& line : lines)
    {
        line = rowLabels.add (new juce::Label());
        line->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (line);
    }

    auto* first = new juce::TextButton();

    if (entry.isDirectory())
    {
        lines[0]->setColour (juce::Label::textColourId, folderTextColour);
        lines[0]->setText (entry.getFileName(), juce::dontSendNotification);
        lines[1]->setText ("Folder", juce::dontSendNotification);

        first->setButtonText ("Open");
        first->setTooltip ("Open folder");
        first->setColour (juce::TextButton::buttonColourId, openColour);
        first->onClick = [this, entry]
        {
            if (onFolderChosen != nullptr)
                onFolderChosen (entry.getFileName(), true);
        };
    }
    else
    {
        const auto shown = rowOf (entry);
        lines[0]->setColour (juce::Label::textColourId, fileTextColour);

        if (isMixList)
        {
            lines[0]->setText (mixIdOf (entry), juce::dontSendNotification);
            lines[1]->setText (shown.notes.isEmpty() ? juce::String ("(no notes)") : shown.notes, juce::dontSendNotification);
        }
        else
        {
            lines[0]->setText (shown.title, juce::dontSendNotification);
            lines[1]->setText (shown.artist, juce::dontSendNotification);
            lines[2]->setText (shown.date, juce::dontSendNotification);
            lines[3]->setText (shown.comments, juce::dontSendNotification);
        }

        first->setButtonText ("Load");
        first->setTooltip (isMixList ? "Load mix snapshot" : "Load file for recall");
        first->setColour (juce::TextButton::buttonColourId, loadColour);
        first->onClick = [this, entry]
        {
            runRowClick ([this, entry]
            {
                if (isMixList)
                {
                    if (onLoad != nullptr)
                    {
                        selectedFile = entry;
                        onLoad();
                    }

                    return;
                }

                if (askBeforeLoad)
                {
                    juce::Component::SafePointer<FilesListComponent> list (this);
                    MessageBoxes::showOkCancel (juce::MessageBoxIconType::WarningIcon,
                                                "Are you sure to want to load this snapshot?",
                                                "You have unsaved changes in the mix page that will be overwitten",
                                                "Overwrite", "Cancel",
                                                [list, entry] (bool overwrite)
                                                {
                                                    if (list == nullptr || ! overwrite)
                                                        return;

                                                    list->askBeforeLoad = false;

                                                    if (const auto row = list->files.indexOf (entry); row >= 0)
                                                        list->loadSnap (row);
                                                });
                    return;
                }

                if (const auto row = files.indexOf (entry); row >= 0)
                    loadSnap (row);
            });
        };

        auto* edit = editButtons.add (new juce::TextButton ("Edit"));
        edit->setTooltip (isMixList ? "Edit notes" : "Edit comments");
        edit->setColour (juce::TextButton::buttonColourId, editColour);
        edit->onClick = [this, entry]
        {
            runRowClick ([this, entry]
            {
                if (const auto row = files.indexOf (entry); row >= 0)
                    editRow (row);
            });
        };
        addAndMakeVisible (edit);
    }

    loadButtons.add (first);
    addAndMakeVisible (first);

    auto* remove = deleteButtons.add (new juce::ImageButton());
    const auto image = juce::ImageCache::getFromMemory (BinaryData::waste_bin_png, BinaryData::waste_bin_pngSize);
    remove->setImages (false, true, true,
                       image, 1.0f, juce::Colour (0xffff5000),
                       image, 1.0f, juce::Colour (0xffff3000),
                       image, 1.0f, juce::Colour (0xffff7000));
    remove->onClick = [this, entry]
    {
        runRowClick ([this, entry]
        {
            if (const auto row = files.indexOf (entry); row >= 0)
                deleteRow (row);
        });
    };
    addAndMakeVisible (remove);
}

//==============================================================================
void FilesListComponent::markRow (int row)
{
    loadedIndex = row;

    if (auto* button = loadButtons[row])
    {
        button->setButtonText ("Loaded");
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::orange);
    }
}

void FilesListComponent::unloadSnap()
{
    for (int i = 0; i < loadButtons.size(); ++i)
    {
        auto* button = loadButtons.getUnchecked (i);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);

        if (button->getButtonText() != "Open")
            button->setButtonText ("Load");
    }

    loadedIndex = -1;
}

void FilesListComponent::loadSnap (int row)
{
    if (! OutsideFileReader::isRegularFile (files[row]))
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "File Not Found", "The selected file no longer exists");
        return;
    }

    selectedFile = files[row];

    if (loadedIndex >= 0)
        unloadSnap();

    markRow (row);

    if (onLoad != nullptr)
        onLoad();

    repaint();
}

void FilesListComponent::removeEntry (const juce::File& file)
{
    const auto row = files.indexOf (file);

    if (row < 0)
        return;

    files.remove (row);

    if (loadedIndex == row)
    {
        loadedIndex = -1;
        selectedFile = juce::File();
    }
    else if (loadedIndex > row)
    {
        --loadedIndex;
    }

    drawRows();
}

void FilesListComponent::deleteRow (int row)
{
    if (! juce::isPositiveAndBelow (row, files.size()))
        return;

    // Everything after the question works on this copy: a rescan may rebuild the rows meanwhile.
    const auto entry = files[row];
    const auto isFolder = entry.isDirectory();
    juce::Component::SafePointer<FilesListComponent> list (this);

    const auto title = isFolder ? juce::String ("Delete Preset") : juce::String ("Delete File");
    const auto question = (isFolder ? juce::String ("Warning: All snapshots from this preset will be lost. Are you sure?")
                                    : juce::String ("Are you sure you want to delete this snapshot?"))
                        + "\n\n" + entry.getFileName();

    MessageBoxes::showOkCancel (juce::MessageBoxIconType::WarningIcon, title, question, "Delete", "Cancel",
                                [list, entry, isFolder] (bool confirmed)
    {
        if (! confirmed)
            return;

        const auto deleted = isFolder ? (! entry.isDirectory() || entry.deleteRecursively())
                                      : (! entry.existsAsFile() || entry.deleteFile());

        if (! deleted)
        {
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error",
                                       "\"" + entry.getFileName() + "\" could not be deleted.");
            return;
        }

        if (list == nullptr)
            return;

        list->removeEntry (entry);

        if (isFolder)
        {
            if (list != nullptr && list->onFolderDeleted != nullptr)
                list->onFolderDeleted (entry);

            if (list != nullptr && list->onLoad != nullptr)
                list->onLoad();
        }
    });
}

void FilesListComponent::editRow (int row)
{
    if (! juce::isPositiveAndBelow (row, files.size()))
        return;

    const auto entry = files[row];

    if (! OutsideFileReader::isRegularFile (entry))
        return;

    const auto document = RecallSnapshotFile::load (entry);

    // Only a JSON object has notes to edit; anything else is not one of our snapshots.
    if (! document)
        return;

    const auto key = isMixList ? juce::String ("notes") : juce::String ("comments");
    const auto label = isMixList ? juce::String ("Notes:") : juce::String ("Comments:");
    const auto title = isMixList ? juce::String ("Edit Scene Notes") : juce::String ("Edit Comments");
    juce::Component::SafePointer<FilesListComponent> list (this);

    MessageBoxes::askForText (title, "Enter " + label.toLowerCase(), "notes", label, RecallSnapshotFile::textOf (*document, key), true,
                              "Save", "Cancel", [list, entry, key] (bool save, const juce::String& text)
    {
        if (! save)
            return;

        auto again = RecallSnapshotFile::load (entry);

        if (! again || ! RecallSnapshotFile::write (entry, [&]
                                                    {
                                                        again->getDynamicObject()->setProperty (key, text);
                                                        return RecallSnapshotFile::toText (*again);
                                                    }()))
        {
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Failed to save notes to file.");
            return;
        }

        if (list != nullptr)
        {
            list->drawRows();
            list->repaint();
        }
    });
}

//==============================================================================
void FilesListComponent::resized()
{
    if (files.isEmpty())
        return;

    const auto u = unit();
    const auto w = (float) getWidth();
    const juce::Font font (15.0f * u, juce::Font::bold);
    int editIndex = 0;

    for (int i = 0; i < loadButtons.size(); ++i)
    {
        const auto top = 100.0f * (float) i;

        for (int k = 0; k < 4; ++k)
            if (auto* line = rowLabels[4 * i + k])
            {
                line->setBounds ((int) (50.0f * u), (int) ((10.0f + top + 20.0f * (float) k) * u), (int) (w - 250.0f * u), (int) (20.0f * u));

                if (line->getFont() != font)
                    line->setFont (font);
            }

        auto* first = loadButtons.getUnchecked (i);
        first->setBounds ((int) (w - 200.0f * u), (int) ((40.0f + top) * u), (int) (80.0f * u), (int) (30.0f * u));

        if (first->getButtonText() != "Open")
            if (auto* edit = editButtons[editIndex++])
                edit->setBounds ((int) (230.0f * u), (int) ((40.0f + top) * u), (int) (60.0f * u), (int) (30.0f * u));

        if (auto* remove = deleteButtons[i])
            remove->setBounds ((int) (w - 75.0f * u), (int) ((43.0f + top) * u), (int) (22.0f * u), (int) (22.0f * u));
    }
}

void FilesListComponent::paint (juce::Graphics& g)
{
    const auto u = unit();
    const auto w = (float) getWidth();
    g.setFont (15.0f * u);

    for (int i = 0; i < loadButtons.size(); ++i)
    {
        const auto top = 100.0f * (float) i;
        g.setColour (rowColour);
        g.fillRoundedRectangle (0.0f, (4.0f + top) * u, w, 92.0f * u, 5.0f * u);
        g.setColour (juce::Colours::white);

        auto caption = [&] (const char* text, float y, float width)
        {
            g.drawText (text, (int) (10.0f * u), (int) ((y + top) * u), (int) (width * u), (int) (20.0f * u),
                        juce::Justification::centredLeft, true);
        };

        if (isMixList)
        {
            caption ("ID:", 10.0f, 45.0f);
            caption ("Notes:", 30.0f, 45.0f);
        }
        else
        {
            caption ("Title:", 10.0f, 50.0f);
            caption ("Artist:", 30.0f, 50.0f);
            caption ("Date:", 50.0f, 50.0f);
            caption ("Notes:", 70.0f, 60.0f);
        }
    }

    if (loadedIndex >= 0)
    {
        g.setColour (juce::Colours::orange);
        g.drawRoundedRectangle (2.0f * u, (4.0f + 100.0f * (float) loadedIndex) * u, w - 4.0f * u, 92.0f * u, 5.0f * u, 2.0f * u);
    }
}
