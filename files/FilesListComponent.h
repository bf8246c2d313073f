#pragma once

#include "core/SnapshotFileIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    The scrolling content of one list of the FILE page: the projects of the projects folder, or the mix or
    recall snapshots of the open project.

    One row per entry of files: a box with four lines of text, a first button (Open for a folder, Load for
    a file), an Edit button for files and a trash can. The list remembers the file loaded last and marks
    its row; it reports Open and Load through its callbacks, and edits notes and deletes entries itself,
    asking first through the dialog seam. It never sizes itself: the page gives it its viewport's width and
    a height of 100 list units per row (a list unit is the width / 912).
*/
class FilesListComponent : public juce::Component,
                           private juce::AsyncUpdater
{
public:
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

    juce::OwnedArray<juce::ImageButton> deleteButtons;
    juce::OwnedArray<juce::TextButton> loadButtons;
    juce::OwnedArray<juce::TextButton> editButtons;
    /** Four per row: row i owns 4i to 4i + 3. */
    juce::OwnedArray<juce::Label> rowLabels;

    /** The remembered file: the last one loaded, or one the owner presets. */
    juce::File selectedFile;
    /** The entries shown, one row each, in the owner's order. */
    juce::Array<juce::File> files;
    /** The row marked as loaded; -1 for none. */
    int loadedIndex = -1;

    /** Where rows take what they show; without one they read the files directly. Not owned. */
    SnapshotFileIndex* documents = nullptr;

    /** Builds one row per entry of files, marks the remembered file and lays the rows out. Asked for while
        a row's own click runs, the rebuild waits until the click has returned, so no button is deleted
        while its handler runs. */
    void drawRows();

    /** Takes the file of the row as the loaded file, marks the row and calls onLoad; a file that has gone
        is reported and changes nothing. */
    void loadSnap (int row);

    /** Clears the loaded marking; selectedFile stays. */
    void unloadSnap();

    /** The trash can of a row: asks (naming what goes), deletes the folder or file, removes its row.
        A deletion that fails is reported and the row stays. */
    void deleteRow (int row);

    /** The Edit button of a file row: edits the notes ("notes" on the mix list, "comments" on the others). */
    void editRow (int row);

    /** True when both name the same file: paths equal ignoring case, or two files with identical bytes. */
    static bool isSameFile (const juce::File& a, const juce::File& b);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void handleAsyncUpdate() override;
    void rebuildRows();
    void addRow (int row);
    void markRow (int row);
    void removeEntry (const juce::File& file);
    void runRowClick (std::function<void()> action);
    SnapshotFileIndex::Row rowOf (const juce::File& file) const;
    float unit() const noexcept  { return (float) getWidth() / 912.0f; }

    int clickDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesListComponent)
};
