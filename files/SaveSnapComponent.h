#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The save page of the FILE page: a form in which a snapshot is named and described, then saved.

    In recall mode (the one a completed console scan opens) Save hands a recall snapshot document to
    onSaveRecall; in mix mode it hands a mix-mode document to onSaveMix, as the text a save writes
    (RecallSnapshotFile::textFor); a document no text of which the lists would read is not handed on, and a box
    says why. The form checks the required
    fields and the folder and asks before a file is replaced; it is cleared only once the handler reports
    that the file was written, so a failed save keeps everything typed. Whenever the page comes on screen
    its file name field has the keyboard.
*/
class SaveSnapComponent : public juce::Component
{
public:
    SaveSnapComponent();
    ~SaveSnapComponent() override;

    /** Writes a recall snapshot: the document's JSON text and the typed file name; true once written. */
    std::function<bool (juce::String, juce::String)> onSaveRecall;
    /** Writes a mix-mode document: the JSON text and the typed file name; true once written. */
    std::function<bool (juce::String, juce::String)> onSaveMix;
    /** The chevron: leave the save page. */
    std::function<void()> onLeave;

    /** The values of the last completed console scan, saved as "data" in recall mode. */
    juce::Array<juce::var> recallValues;
    /** JSON text saved, parsed, as "data" in mix mode. */
    juce::String mixDataText;
    /** Column titles, saved first in "titles" in mix mode. */
    juce::StringArray mixTitles;
    /** Rows whose entries follow mixTitles in "titles" in mix mode. */
    juce::Array<juce::StringArray> mixRows;

    /** 0 file name, 1 title, 2 artist, 3 customer, 4 producer, 5 notes. */
    juce::OwnedArray<juce::TextEditor> editors;
    /** The captions of the six fields, then the heading (index 6). */
    juce::OwnedArray<juce::Label> fieldLabels;
    /** The "Save" button. */
    juce::OwnedArray<juce::TextButton> pageButtons;

    /** The open project's "recall" and "mix" folders. */
    juce::File recallFolder, mixFolder;
    /** A snapshot whose details fill the fields when the page opens in mix mode. */
    juce::File editedFile;

    juce::Path leaveShape;
    juce::ShapeButton leaveButton { "back", juce::Colours::white, juce::Colours::whitesmoke, juce::Colours::lightgrey };

    /** Mix mode (true) or recall mode (false). */
    bool mixMode = false;

    /** The "type" written into mix-mode documents. */
    static constexpr int mixType = 0;

    /** Applies the mode: chevron, heading, captions, Save text and colours. */
    void setPageLayout();

    /** Builds the document, hands it to the mode's handler and clears the form once it was written. */
    void saveFile();

    /** The Save button: the checks, the question before replacing a file, then saveFile. */
    void saveClicked();

    /** Empties every field and turns the required captions back to whitesmoke. */
    void clearFields();

    /** Puts a stored title, artist, customer or producer into its field (1 to 4), a NUL shown as a mark;
        saved unchanged, it keeps its NULs. */
    void showDetail (int field, const juce::String& text);

    /** Puts a stored note into the notes field; saved unchanged, it keeps its own line ends. Notes longer
        than the field edits are shown in part, read-only, with a message, and saved whole. */
    void showNotes (const juce::String& notes);

    void resized() override;

private:
    class ShowWatcher;

    void markRequiredCaptions (juce::Colour colour);

    /** The texts showDetail put into the fields 1 to 4 (index 0 unused), whose NULs a save gives back to them. */
    juce::StringArray detailsShown { "", "", "", "", "" };

    /** The note showNotes put into the notes field, whose line ends a save gives back to it. */
    juce::String notesShown;

    /** The notes showNotes was given are longer than the field edits: the field shows them read-only, and
        a save keeps them whole. */
    bool notesTooLongToEdit = false;

    std::unique_ptr<ShowWatcher> showWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveSnapComponent)
};
