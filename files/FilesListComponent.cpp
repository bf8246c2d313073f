#include "files/FilesListComponent.h"
#include "core/OutsideFileReader.h"
#include "core/NoteLineEnds.h"
#include "core/ProjectFolder.h"
#include "lookandfeel/MessageBoxes.h"

#include "BinaryData.h"

namespace
{
    const juce::Colour folderTextColour (0xff00ff00), fileTextColour (0xffff8010);
    const juce::Colour openColour (0xff0066cc), loadColour (0xff333333), editColour (0xff666666);
    const juce::Colour rowColour (0xff444444);

    /** Paths equal ignoring case. Bytes alike are alike in any case, so the letters are compared only from
        where the bytes first differ: in a list of thousands of one folder's files that is the file name. */
    bool samePathIgnoringCase (const juce::String& a, const juce::String& b)
    {
        auto* const start = a.toRawUTF8();
        auto* x = start;
        auto* y = b.toRawUTF8();

        while (*x != 0 && *x == *y)
        {
            ++x;
            ++y;
        }

        if (*x == *y)
            return true;

        // Back to where the character that differs begins.
        while (x > start && ((*x & 0xc0) == 0x80 || (*y & 0xc0) == 0x80))
        {
            --x;
            --y;
        }

        return juce::CharPointer_UTF8 (x).compareIgnoreCase (juce::CharPointer_UTF8 (y)) == 0;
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

int FilesListComponent::heightOfRows (int numRows, int width)
{
    return (int) std::ceil (100.0 * (double) juce::jmax (0, numRows) * (double) juce::jmax (0, width) / 912.0);
}

juce::String FilesListComponent::firstLineOf (const juce::String& text)
{
    return text.initialSectionNotContaining ("\r\n");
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
    // click that is running has returned, so the row that runs it is not filled anew under it.
    ++clickDepth;
    action();
    --clickDepth;
}

void FilesListComponent::rebuildRows()
{
    if (! isMixList)
        markRememberedFile();

    showRowsInView (true);
    repaint();
}

void FilesListComponent::markRememberedFile()
{
    markedRows.clear();
    loadedIndex = -1;

    if (selectedFile == juce::File())
        return;

    // The index took each file's fingerprint when it read it, away from this thread for large files:
    // nothing is read or compared byte by byte here.
    const auto path = selectedFile.getFullPathName();
    const auto sameBytes = documents != nullptr ? documents->filesWithSameBytes (selectedFile) : juce::Array<juce::File>();

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& entry = files.getReference (i);

        if (entry != juce::File() && (samePathIgnoringCase (entry.getFullPathName(), path) || sameBytes.contains (entry)))
        {
            markedRows.push_back (i);
            loadedIndex = i;
        }
    }
}

bool FilesListComponent::isMarked (int row) const
{
    return std::find (markedRows.begin(), markedRows.end(), row) != markedRows.end();
}

//==============================================================================
juce::Range<int> FilesListComponent::rowsInView() const
{
    const auto rowHeight = 100.0f * unit();

    if (files.isEmpty() || rowHeight <= 0.0f)
        return {};

    auto area = getLocalBounds();

    if (auto* parent = getParentComponent())
        area = area.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

    if (area.isEmpty())
        return {};

    const auto first = juce::jlimit (0, files.size(), (int) std::floor ((float) area.getY() / rowHeight));
    const auto end = juce::jlimit (first, files.size(), (int) std::ceil ((float) area.getBottom() / rowHeight));
    return { first, end };
}

FilesListComponent::RowComponents* FilesListComponent::getRowOnScreen (int row) const
{
    for (const auto& r : rowsOnScreen)
        if (r->row == row && row >= 0)
            return r.get();

    return nullptr;
}

void FilesListComponent::showRowsInView (bool refill)
{
    const auto inView = rowsInView();
    std::vector<RowComponents*> spare;

    for (auto& r : rowsOnScreen)
    {
        if (inView.contains (r->row))
            continue;

        r->row = -1;
        spare.push_back (r.get());
    }

    for (auto row = inView.getStart(); row < inView.getEnd(); ++row)
    {
        if (auto* r = getRowOnScreen (row))
        {
            if (refill)
                fillRow (*r, row);

            continue;
        }

        RowComponents* r = nullptr;

        if (spare.empty())
        {
            r = &makeRow();
        }
        else
        {
            r = spare.back();
            spare.pop_back();
        }

        fillRow (*r, row);
    }

    // Components left over are let go, but never while a click runs: its button may be among them.
    if (clickDepth == 0)
    {
        rowsOnScreen.erase (std::remove_if (rowsOnScreen.begin(), rowsOnScreen.end(),
                                            [] (const std::unique_ptr<RowComponents>& r) { return r->row < 0; }),
                            rowsOnScreen.end());
    }
    else
    {
        for (auto* r : spare)
        {
            for (auto& line : r->lines)
                line.setVisible (false);

            for (juce::Component* c : { (juce::Component*) &r->first, (juce::Component*) &r->edit, (juce::Component*) &r->remove })
                c->setVisible (false);
        }
    }
}

FilesListComponent::RowComponents& FilesListComponent::makeRow()
{
    auto& r = *rowsOnScreen.emplace_back (std::make_unique<RowComponents>());
    ++numRowsMade;

    for (auto& line : r.lines)
    {
        line.setMinimumHorizontalScale (1.0f);
        addChildComponent (line);
    }

    r.edit.setColour (juce::TextButton::buttonColourId, editColour);

    const auto image = juce::ImageCache::getFromMemory (BinaryData::waste_bin_png, BinaryData::waste_bin_pngSize);
    r.remove.setImages (false, true, true,
                        image, 1.0f, juce::Colour (0xffff5000),
                        image, 1.0f, juce::Colour (0xffff3000),
                        image, 1.0f, juce::Colour (0xffff7000));

    // Each click takes the entry its row showed when clicked; the list may be rebuilt while it runs.
    auto* row = &r;
    r.first.onClick = [this, row]
    {
        const auto entry = row->entry;
        const auto isFolder = row->isFolder;
        runRowClick ([this, entry, isFolder] { firstButtonClicked (entry, isFolder); });
    };
    r.edit.onClick = [this, row]
    {
        const auto entry = row->entry;
        runRowClick ([this, entry]
        {
            if (const auto index = files.indexOf (entry); index >= 0)
                editRow (index);
        });
    };
    r.remove.onClick = [this, row]
    {
        const auto entry = row->entry;
        runRowClick ([this, entry]
        {
            if (const auto index = files.indexOf (entry); index >= 0)
                deleteRow (index);
        });
    };

    for (juce::Component* c : { (juce::Component*) &r.first, (juce::Component*) &r.edit, (juce::Component*) &r.remove })
        addChildComponent (c);

    return r;
}

void FilesListComponent::fillRow (RowComponents& r, int row)
{
    r.row = row;
    r.entry = files[row];
    r.isFolder = r.entry.isDirectory();
    auto& lines = r.lines;

    if (r.isFolder)
    {
        lines[0].setColour (juce::Label::textColourId, folderTextColour);
        lines[0].setText (r.entry.getFileName(), juce::dontSendNotification);
        lines[1].setText ("Folder", juce::dontSendNotification);
        lines[2].setText ({}, juce::dontSendNotification);
        lines[3].setText ({}, juce::dontSendNotification);

        r.first.setTooltip ("Open folder");
        r.first.setColour (juce::TextButton::buttonColourId, openColour);
    }
    else
    {
        const auto shown = rowOf (r.entry);
        lines[0].setColour (juce::Label::textColourId, fileTextColour);

        // A note may hold several lines; the row's one-line label shows its first, the Edit box all of them.
        if (isMixList)
        {
            const auto notes = firstLineOf (shown.notes);
            lines[0].setText (mixIdOf (r.entry), juce::dontSendNotification);
            lines[1].setText (notes.isEmpty() ? juce::String ("(no notes)") : notes, juce::dontSendNotification);
            lines[2].setText ({}, juce::dontSendNotification);
            lines[3].setText ({}, juce::dontSendNotification);
        }
        else
        {
            lines[0].setText (shown.title, juce::dontSendNotification);
            lines[1].setText (shown.artist, juce::dontSendNotification);
            lines[2].setText (shown.date, juce::dontSendNotification);
            lines[3].setText (firstLineOf (shown.comments), juce::dontSendNotification);
        }

        r.first.setTooltip (isMixList ? "Load mix snapshot" : "Load file for recall");
        r.first.setColour (juce::TextButton::buttonColourId, loadColour);
        r.edit.setTooltip (isMixList ? "Edit notes" : "Edit comments");
    }

    showFirstButton (r);

    for (auto& line : lines)
        line.setVisible (true);

    r.first.setVisible (true);
    r.edit.setVisible (! r.isFolder);
    r.remove.setVisible (true);
    layOutRow (r);
}

void FilesListComponent::showFirstButton (RowComponents& r) const
{
    if (isMarked (r.row))
    {
        r.first.setButtonText ("Loaded");
        r.first.setColour (juce::TextButton::textColourOffId, juce::Colours::orange);
        return;
    }

    r.first.setButtonText (r.isFolder ? "Open" : "Load");

    // The mix list never marks a row: its buttons keep the look-and-feel's text colour.
    if (isMixList)
        r.first.removeColour (juce::TextButton::textColourOffId);
    else
        r.first.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
}

void FilesListComponent::firstButtonClicked (const juce::File& entry, bool isFolder)
{
    if (isFolder)
    {
        if (onFolderChosen != nullptr)
            onFolderChosen (entry.getFileName(), true);

        return;
    }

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
}

//==============================================================================
void FilesListComponent::markRow (int row)
{
    loadedIndex = row;

    if (! isMarked (row))
        markedRows.insert (std::upper_bound (markedRows.begin(), markedRows.end(), row), row);

    if (auto* r = getRowOnScreen (row))
        showFirstButton (*r);
}

void FilesListComponent::unloadSnap()
{
    markedRows.clear();
    loadedIndex = -1;

    for (auto& r : rowsOnScreen)
        if (r->row >= 0)
            showFirstButton (*r);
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

    // A second click while the file is still being read, or while its box is open, opens no second box.
    if (editsUnderway.contains (entry))
        return;

    const auto mixNotes = isMixList;
    const auto key = notesKeyOf (mixNotes);
    juce::Component::SafePointer<FilesListComponent> list (this);

    // A snapshot may hold 8 MB: it is read, and its note measured, on the file jobs' thread, and the box
    // opens once it has been.
    const auto queued = fileJobs->post<std::optional<NotesRead>> ([entry, key]() -> std::optional<NotesRead>
    {
        // Only a JSON object has notes to edit; anything else (a file gone, a folder) is not one of our snapshots.
        if (const auto document = RecallSnapshotFile::load (entry))
        {
            const auto text = RecallSnapshotFile::textOf (*document, key);
            return NotesRead { text, BoundedNoteInput::measure (text) };
        }

        return std::nullopt;
    },
    [list, entry, mixNotes] (std::optional<NotesRead> notes)
    {
        if (list == nullptr)
            return;

        if (! notes)
        {
            list->editsUnderway.removeFirstMatchingValue (entry);
            return;
        }

        if (! BoundedNoteInput::canHold (notes->measure))
        {
            list->editsUnderway.removeFirstMatchingValue (entry);
            showTooLongToEdit (mixNotes, *notes);
            return;
        }

        askForNotes (list, entry, mixNotes, notes->text, notes->text, "Enter " + notesLabelOf (mixNotes).toLowerCase());
    },
    [list, entry]
    {
        // The file could not be read (no memory for it): no box, and the next click tries again.
        if (list != nullptr)
            list->editsUnderway.removeFirstMatchingValue (entry);
    });

    if (queued)
        editsUnderway.add (entry);
}

juce::String FilesListComponent::notesKeyOf (bool mixNotes)      { return mixNotes ? "notes" : "comments"; }
juce::String FilesListComponent::notesLabelOf (bool mixNotes)    { return mixNotes ? "Notes:" : "Comments:"; }

juce::String FilesListComponent::editTitleOf (bool mixNotes)     { return mixNotes ? "Edit Scene Notes" : "Edit Comments"; }

void FilesListComponent::showTooLongToEdit (bool mixNotes, const NotesRead& notes)
{
    // Nothing is written: the file keeps the note whole, however long it is.
    const auto what = notesKeyOf (mixNotes);
    MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, editTitleOf (mixNotes),
                               "The " + what + " are too long to edit here: " + juce::String (notes.measure.length)
                                 + " characters. The box edits up to " + juce::String (BoundedNoteInput::maxTextLength)
                                 + " characters.\n\nThe file keeps the " + what + " as they are.");
}

void FilesListComponent::askForNotes (juce::Component::SafePointer<FilesListComponent> list, const juce::File& entry,
                                      bool mixNotes, const juce::String& original, const juce::String& text,
                                      const juce::String& message)
{
    // The field shows the note as it can: its CR LF as LF, its NULs as marks; restore gives them back.
    MessageBoxes::askForText (editTitleOf (mixNotes), message, "notes", notesLabelOf (mixNotes), NoteLineEnds::forField (text),
                              true, "Save", "Cancel",
                              [list, entry, mixNotes, original, text] (bool save, const juce::String& typed)
    {
        if (list != nullptr)
            list->editsUnderway.removeFirstMatchingValue (entry);

        // The field holds every CR LF of the text it was given as LF: the note keeps its own line ends, and
        // one left as it was in the file is not written at all.
        const auto note = NoteLineEnds::restore (text, typed);

        if (save && note != original)
            saveNotes (list, entry, mixNotes, original, note);
    });
}

void FilesListComponent::saveNotes (juce::Component::SafePointer<FilesListComponent> list, const juce::File& entry,
                                    bool mixNotes, const juce::String& original, const juce::String& text)
{
    // Read again and written on the file jobs' thread, after any job queued before; the note is saved even
    // when the list has gone meanwhile.
    juce::SharedResourcePointer<BackgroundFileJobs> jobs;

    static constexpr const char* notSaved = "Failed to save notes to file";

    auto failed = []
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", AtomicFileWriter::describeFailure (notSaved, 0));
    };

    // The job's result says why nothing was written; empty when the note was.
    const auto queued = jobs->post<juce::String> ([entry, key = notesKeyOf (mixNotes), text]() -> juce::String
    {
        auto document = RecallSnapshotFile::load (entry);

        if (! document)
            return AtomicFileWriter::describeFailure (notSaved, 0);

        document->getDynamicObject()->setProperty (key, text);

        // A file near the size the lists read, written tightly by another program, would pass it in the usual
        // layout: it is written tightly too, or not at all, rather than dropping out of its list.
        const auto fitted = RecallSnapshotFile::textFor (*document);

        if (! fitted.fits())
            return "The notes were not saved: " + fitted.whyNot + ". The file is kept as it was.";

        // The lists hold the files of a project's "mix" and "recall" folders.
        const auto project = entry.getParentDirectory().getParentDirectory();
        const auto outcome = RecallSnapshotFile::write (project, entry, fitted.text);

        if (outcome.state == AtomicFileWriter::Outcome::State::linkLeadsOutside)
            return "The notes were not saved: " + ProjectFolder::describeLinkOutside (project, outcome) + ".";

        return outcome ? juce::String() : AtomicFileWriter::describeFailure (notSaved, outcome.error);
    },
    [list, entry] (juce::String whyNotSaved)
    {
        if (whyNotSaved.isNotEmpty())
        {
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", whyNotSaved);
            return;
        }

        if (list != nullptr)
        {
            if (list->documents != nullptr)
                list->documents->rewrittenHere (entry);

            list->drawRows();
            list->repaint();
        }
    },
    failed, BackgroundFileJobs::Room::typedText);

    if (queued)
        return;

    // Even the room kept for typed notes is full (the disk has stalled under many jobs): nothing has been
    // written, so the box comes back with the text as typed, saying why.
    if (list != nullptr)
        list->editsUnderway.addIfNotAlreadyThere (entry);

    askForNotes (list, entry, mixNotes, original, text,
                 "Not saved yet: other files are still being read or written. Press Save again in a moment.");
}

//==============================================================================
void FilesListComponent::layOutRow (RowComponents& r) const
{
    const auto u = unit();
    const auto w = (float) getWidth();
    const auto top = 100.0f * (float) r.row;
    const juce::Font font (15.0f * u, juce::Font::bold);

    for (int k = 0; k < 4; ++k)
    {
        auto& line = r.lines[k];
        line.setBounds ((int) (50.0f * u), (int) ((10.0f + top + 20.0f * (float) k) * u), (int) (w - 250.0f * u), (int) (20.0f * u));

        if (line.getFont() != font)
            line.setFont (font);
    }

    r.first.setBounds ((int) (w - 200.0f * u), (int) ((40.0f + top) * u), (int) (80.0f * u), (int) (30.0f * u));
    r.edit.setBounds ((int) (230.0f * u), (int) ((40.0f + top) * u), (int) (60.0f * u), (int) (30.0f * u));
    r.remove.setBounds ((int) (w - 75.0f * u), (int) ((43.0f + top) * u), (int) (22.0f * u), (int) (22.0f * u));
}

void FilesListComponent::resized()
{
    for (auto& r : rowsOnScreen)
        if (r->row >= 0)
            layOutRow (*r);

    showRowsInView (false);
}

void FilesListComponent::moved()
{
    showRowsInView (false);
}

void FilesListComponent::parentSizeChanged()
{
    showRowsInView (false);
}

void FilesListComponent::paint (juce::Graphics& g)
{
    const auto u = unit();
    const auto w = (float) getWidth();
    const auto rowHeight = 100.0f * u;

    if (rowHeight <= 0.0f)
        return;

    // Only the rows the clip reaches are drawn: a list of thousands paints what is in view.
    const auto clip = g.getClipBounds();
    const auto first = juce::jlimit (0, files.size(), (int) std::floor ((float) clip.getY() / rowHeight));
    const auto end = juce::jlimit (first, files.size(), (int) std::ceil ((float) clip.getBottom() / rowHeight));
    g.setFont (15.0f * u);

    for (int i = first; i < end; ++i)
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
