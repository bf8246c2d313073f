#pragma once

#include "core/BackgroundFileJobs.h"
#include "core/SnapshotFileIndex.h"
#include "lookandfeel/BoundedNoteInput.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/**
    The scrolling content of one list of the FILE page: the projects of the projects folder, or the mix or
    recall snapshots of the open project.

    One row per entry of files: a box with four lines of text, a first button (Open for a folder, Load for
    a file), an Edit button for files and a trash can. The list remembers the file loaded last and marks
    its row; it reports Open and Load through its callbacks, and edits notes and deletes entries itself,
    asking first through the dialog seam. It never sizes itself: the page gives it its viewport's width and
    the height of its rows, heightOfRows (100 list units a row; a list unit is the width / 912).

    Only the rows on screen (inside the parent that clips the list, the viewport) have components: a
    project of thousands of snapshots costs the components of the few rows in view, and a rebuild after
    one file came or went fills those rows again in place instead of making every row anew. Rows scrolled
    into view take the components of rows scrolled out of it.
*/
class FilesListComponent : public juce::Component,
                           private juce::AsyncUpdater
{
public:
    /** The components that show one row while it is on screen. */
    struct RowComponents
    {
        /** The four lines of text. */
        juce::Label lines[4];
        /** "Open" on a folder row, "Load" or "Loaded" on a file row. */
        juce::TextButton first;
        /** "Edit"; shown on file rows only. */
        juce::TextButton edit { "Edit" };
        /** The trash can. */
        juce::ImageButton remove;

        /** The row shown, -1 while the components are not in use, and its entry when it was filled. */
        int row = -1;
        juce::File entry;
        bool isFolder = false;
    };

    FilesListComponent();
    ~FilesListComponent() override;

    /** Called after a row's file has been taken as the loaded file; selectedFile holds it. */
    std::function<void()> onLoad;
    /** A folder row's Open: the folder's name and true. */
    std::function<void (const juce::String&, bool)> onFolderChosen;
    /** A folder has been deleted from the list (a project, on the project list). */
    std::function<void (const juce::File&)> onFolderDeleted;

    /** The list shows mix snapshots: "ID:" and "Notes:" rows, Load handed straight to the owner, no marking. */
    bool isMixList = false;
    /** Load on a list other than the mix list first asks whether unsaved mix changes may be overwritten. */
    bool askBeforeLoad = false;

    /** The remembered file: the last one loaded, or one the owner presets. */
    juce::File selectedFile;
    /** The entries shown, one row each, in the owner's order. */
    juce::Array<juce::File> files;
    /** The row marked as loaded (the last, when several rows hold the remembered file); -1 for none. */
    int loadedIndex = -1;

    /** Where rows take what they show, and which files hold the same bytes as the remembered one. Without
        one, rows read their files directly and the remembered file is found by its path alone. Not owned. */
    SnapshotFileIndex* documents = nullptr;

    /** Marks the rows of the remembered file and fills the rows on screen from files again. Asked for
        while a row's own click runs, the rebuild waits until the click has returned. */
    void drawRows();

    /** Takes the file of the row as the loaded file, marks the row and calls onLoad; a file that has gone
        is reported and changes nothing. */
    void loadSnap (int row);

    /** Clears the loaded marking; selectedFile stays. */
    void unloadSnap();

    /** The trash can of a row: asks (naming what goes), deletes the folder or file, removes its row.
        A deletion that fails is reported and the row stays. */
    void deleteRow (int row);

    /** The Edit button of a file row: edits the notes ("notes" on the mix list, "comments" on the others).
        The file is read, and the edited note written, on the file jobs' thread: the box opens, and the
        list is redrawn, once the file has been read or written. Notes longer than the box holds (see
        BoundedNoteInput) are not opened in it: a message says so, and the file keeps them as they are. The
        note is saved with its own line ends, and not at all when Save is chosen with nothing changed. */
    void editRow (int row);

    /** The components showing the row while it is on screen; nullptr for a row out of view. */
    RowComponents* getRowOnScreen (int row) const;

    /** How many rows of components the list has made since it was built (for tests and benchmarks). */
    int getNumRowsMade() const noexcept             { return numRowsMade; }

    /** The height in pixels of a list of this many rows at this width: 100 list units a row, a list unit
        being the width / 912, rounded up so the last row is never cut. */
    static int heightOfRows (int numRows, int width);

    /** The first line of a note: what a row's one-line Notes label shows. */
    static juce::String firstLineOf (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;

private:
    void handleAsyncUpdate() override;
    void rebuildRows();
    /** Marks every row whose file is the remembered one: the same path ignoring case, or the same bytes. */
    void markRememberedFile();
    void markRow (int row);
    bool isMarked (int row) const;
    /** The rows that lie, wholly or partly, in the part of the list its parent shows. */
    juce::Range<int> rowsInView() const;
    /** Gives every row in view its components, taking those of rows gone out of view; refill: fill the
        rows that kept theirs again too. */
    void showRowsInView (bool refill);
    RowComponents& makeRow();
    void fillRow (RowComponents& r, int row);
    void showFirstButton (RowComponents& r) const;
    void layOutRow (RowComponents& r) const;
    void firstButtonClicked (const juce::File& entry, bool isFolder);
    void removeEntry (const juce::File& file);
    void runRowClick (std::function<void()> action);
    SnapshotFileIndex::Row rowOf (const juce::File& file) const;
    /** The notes of a snapshot as read for its Edit box, measured against what the box holds. */
    struct NotesRead
    {
        juce::String text;
        BoundedNoteInput::Measure measure;
    };

    /** The key of a snapshot that holds the notes a list edits, the label of its field and the box's title. */
    static juce::String notesKeyOf (bool mixNotes);
    static juce::String notesLabelOf (bool mixNotes);
    static juce::String editTitleOf (bool mixNotes);
    /** Says, in place of the Edit box, that the notes are too long to edit in one. */
    static void showTooLongToEdit (bool mixNotes, const NotesRead& notes);
    /** Opens the Edit box on the text (the original note the file held, or the note not saved yet); Save hands
        what was typed, with the characters of the text where it was left as it was, to saveNotes, unless it is
        the original note. */
    static void askForNotes (juce::Component::SafePointer<FilesListComponent> list, const juce::File& entry,
                             bool mixNotes, const juce::String& original, const juce::String& text,
                             const juce::String& message);
    /** Sets the notes of the file to the text on the file jobs' thread, then redraws the list, if it still
        exists, or reports a failure. A note the queue has no room for is not dropped: its box opens again. */
    static void saveNotes (juce::Component::SafePointer<FilesListComponent> list, const juce::File& entry,
                           bool mixNotes, const juce::String& original, const juce::String& text);
    float unit() const noexcept  { return (float) getWidth() / 912.0f; }

    std::vector<std::unique_ptr<RowComponents>> rowsOnScreen;
    /** The rows showing the remembered file, in order. */
    std::vector<int> markedRows;
    int clickDepth = 0;
    int numRowsMade = 0;
    /** The files whose Edit box is being prepared or is open. */
    juce::Array<juce::File> editsUnderway;
    juce::SharedResourcePointer<BackgroundFileJobs> fileJobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesListComponent)
};
