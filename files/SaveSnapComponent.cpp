/*
 * The page where the details of a mix or recall snapshot are typed and saved: a file name and a
 * title, both required, three more details, notes, a heading, a leave button and a Save button.
 * Save checks the fields and the folder, asks before replacing a file, builds the snapshot
 * document from the typed details and the mix or recall data the page holds, and hands its text to
 * onSaveMix or onSaveRecall. The details and notes last shown are kept, so characters the user
 * left unchanged are saved as the file held them. A watcher gives the file name field the keyboard
 * each time the page is shown.
 */
#include "files/SaveSnapComponent.h"
#include "core/NoteLineEnds.h"
#include "core/RecallSnapshotFile.h"
#include "lookandfeel/BoundedNoteInput.h"
#include "lookandfeel/FocusCaretTextEditor.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    const juce::Colour saveColour (0xffff8010), fieldBackground (0xff111111);
    const char* const captions[] = { "File name *", "Title *", "Artist", "Customer", "Producer", "Notes" };

    void setBorder (juce::Label& label)
    {
        label.setBorderSize (juce::BorderSize<int> (2, 1, 2, 2));
    }
}

//==============================================================================
/** Gives the file name field the keyboard whenever the page comes on screen, whichever of the page and
    the pages around it was shown last: a completed scan opens the page for a name to be typed. */
class SaveSnapComponent::ShowWatcher  : public juce::ComponentMovementWatcher
{
public:
    explicit ShowWatcher (SaveSnapComponent& pageToWatch)
        : juce::ComponentMovementWatcher (&pageToWatch), page (pageToWatch)
    {
    }

    void componentVisibilityChanged() override
    {
        // editors[0] exists here because the constructor makes the watcher only after the editors.
        if (page.isShowing())
            page.editors[0]->grabKeyboardFocus();
    }

    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    // Only visibility matters to this watcher, so moves and peer changes are ignored.
    void componentMovedOrResized (bool, bool) override    {}
    void componentPeerChanged() override                  {}

private:
    SaveSnapComponent& page;
};

//==============================================================================
SaveSnapComponent::SaveSnapComponent()
{
    // Index i matches captions[i]: 0 is the file name, 1 the title, 2 to 4 the other details, 5
    // the notes. Only the first pass makes a button, so pageButtons holds just the Save button.
    for (int i = 0; i < 6; ++i)
    {
        auto* field = editors.add (new FocusCaretTextEditor());
        addAndMakeVisible (field);
        field->setJustification (juce::Justification::centredLeft);
        field->setColour (juce::TextEditor::backgroundColourId, fieldBackground);

        auto* caption = fieldLabels.add (new juce::Label());
        addAndMakeVisible (caption);
        setBorder (*caption);

        if (i == 0)
        {
            auto* save = pageButtons.add (new juce::TextButton());
            addAndMakeVisible (save);
            save->onClick = [this] { saveClicked(); };
        }
    }

    // The notes wrap their words while their runs are short: a long run pasted there would freeze the page
    // as it would the Edit box, and the page saves only notes the Edit box opens.
    editors[5]->setInputFilter (new BoundedNoteInput ("notes"), true);
    BoundedNoteInput::setWrapping (*editors[5], true);

    // setPageLayout needs the six editors, the six captions and the Save button made above; it
    // adds the heading as fieldLabels[6].
    setPageLayout();
    // Made last, so a visibility change only ever reaches a page whose fields all exist.
    showWatcher = std::make_unique<ShowWatcher> (*this);
}

SaveSnapComponent::~SaveSnapComponent()
{
    // The watcher goes first, so no visibility change can reach the editors while they are being
    // destroyed.
    showWatcher.reset();
    pageButtons.clear();
}

void SaveSnapComponent::setPageLayout()
{
    // Clearing first keeps a second call from adding the segments again; for the same reason the
    // heading label is added only while fieldLabels has fewer than seven entries.
    leaveShape.clear();
    leaveShape.addLineSegment ({ 3.0f, 0.0f, 0.0f, 3.0f }, 1.0f);
    leaveShape.addLineSegment ({ 0.0f, 2.75f, 3.0f, 5.75f }, 1.0f);
    // The two segments form a chevron in a 3 by 5.75 box; the button keeps its proportions and
    // draws no shadow.
    leaveButton.setShape (leaveShape, false, true, false);
    addAndMakeVisible (leaveButton);
    leaveButton.onClick = [this]
    {
        if (onLeave != nullptr)
            onLeave();
    };

    if (fieldLabels.size() < 7)
        addAndMakeVisible (fieldLabels.add (new juce::Label()));

    auto* heading = fieldLabels[6];
    // mixMode is read only here, so the heading names the right kind of snapshot only if mixMode
    // was set before this call.
    heading->setText ("Enter details for the current " + juce::String (mixMode ? "mix" : "recall") + " snapshot",
                      juce::dontSendNotification);
    setBorder (*heading);

    for (int i = 0; i < 6; ++i)
        fieldLabels[i]->setText (captions[i], juce::dontSendNotification);

    // The notes field wraps again once it is emptied (clearFields): wrapping the notes it holds could
    // take the page's thread for minutes.
    editors[5]->setReturnKeyStartsNewLine (true);

    auto* save = pageButtons[0];
    save->setButtonText ("Save");
    save->setColour (juce::TextButton::buttonColourId, saveColour);
    save->setColour (juce::ComboBox::outlineColourId, saveColour);
}

void SaveSnapComponent::markRequiredCaptions (juce::Colour colour)
{
    // Only the file name and title captions, the required fields, take the colour.
    for (int i = 0; i < 2; ++i)
        fieldLabels[i]->setColour (juce::Label::textColourId, colour);
}

void SaveSnapComponent::clearFields()
{
    // The details go through showDetail and the notes through showNotes, so their kept copies are
    // emptied as well and the notes field becomes editable again.
    editors[0]->clear();

    for (int i = 1; i < 5; ++i)
        showDetail (i, {});

    showNotes ({});

    // This undoes the Save colour that a refused save put on the required captions.
    markRequiredCaptions (juce::Colours::whitesmoke);
}

void SaveSnapComponent::showDetail (int field, const juce::String& text)
{
    // Only fields 1 to 4 keep a copy: the file name has none, and the notes go through showNotes.
    jassert (field >= 1 && field < 5);
    detailsShown.set (field, text);
    editors[field]->setText (NoteLineEnds::asFieldHolds (text), false);
}

void SaveSnapComponent::showNotes (const juce::String& notes)
{
    notesShown = notes;
    const auto length = BoundedNoteInput::measure (notes).length;
    // A note one character longer than BoundedNoteInput::maxTextLength already makes the field
    // read-only.
    notesTooLongToEdit = length > BoundedNoteInput::maxTextLength;

    // Notes longer than the field holds are shown in part and kept as they are: every key would otherwise
    // be refused with a box of its own.
    editors[5]->setReadOnly (notesTooLongToEdit);

    if (! notesTooLongToEdit)
    {
        BoundedNoteInput::showNote (*editors[5], NoteLineEnds::forField (notes));
        return;
    }

    // The field shows only the beginning of the note plus one extra character; notesShown keeps
    // the whole note so that saveFile writes it unchanged.
    BoundedNoteInput::showNote (*editors[5], BoundedNoteInput::beginningOf (NoteLineEnds::asFieldHolds (notes))
                                               + juce::String::charToString (0x2026));
    MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Notes",
                               "The notes are too long to edit here: " + juce::String (length) + " characters. The field edits up to "
                                 + juce::String (BoundedNoteInput::maxTextLength) + " characters.\n\nThey are shown in part, and saved as they are.");
}

void SaveSnapComponent::saveClicked()
{
    // After a refusal, both captions get their text back and are coloured to show what is missing.
    if (editors[0]->isEmpty() || editors[1]->isEmpty())
    {
        for (int i = 0; i < 2; ++i)
            fieldLabels[i]->setText (captions[i], juce::dontSendNotification);

        markRequiredCaptions (saveColour);
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Empty fields", "You must enter a file name and title");
        return;
    }

    const auto folder = mixMode ? mixFolder : recallFolder;

    if (! folder.isDirectory())
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "No Folder Location", "You must choose a folder location");
        return;
    }

    const auto typed = editors[0]->getText();

    // If the file exists, the question is asked instead of saving. The SafePointer makes the
    // answer do nothing if the page has been deleted while the box was open; Cancel does nothing
    // too.
    if (RecallSnapshotFile::fileFor (folder, typed).exists())
    {
        juce::Component::SafePointer<SaveSnapComponent> page (this);
        MessageBoxes::showOkCancel (juce::MessageBoxIconType::WarningIcon,
                                    "A file named ''" + typed + "'' already exists. Do you want to replace it?",
                                    "Replacing it will overwrite its contents.", "Replace", "Cancel",
                                    [page] (bool replace)
                                    {
                                        if (page != nullptr && replace)
                                            page->saveFile();
                                    });
        return;
    }

    saveFile();
}

void SaveSnapComponent::saveFile()
{
    RecallSnapshotFile::Details details;
    details.fileName = editors[0]->getText();
    // A field shows a stored NUL as a mark: what the user left as it was keeps it as a NUL.
    const auto detail = [this] (int field) { return NoteLineEnds::restore (detailsShown[field], editors[field]->getText()); };
    details.title = detail (1);
    details.artist = detail (2);
    details.customer = detail (3);
    details.producer = detail (4);
    // A note too long to edit is saved exactly as it was kept, because the field holds only part
    // of it.
    details.comments = notesTooLongToEdit ? notesShown : NoteLineEnds::restore (notesShown, editors[5]->getText());

    const auto now = juce::Time::getCurrentTime();
    juce::var document;

    if (mixMode)
    {
        // The mix titles come first, followed by each row's titles in order.
        juce::StringArray titles (mixTitles);

        for (const auto& row : mixRows)
            titles.addArray (row);

        document = RecallSnapshotFile::makeMixDocument (details, now, mixType, titles, mixDataText);
    }
    else
    {
        document = RecallSnapshotFile::makeRecallDocument (details, now, recallValues);
    }

    // Notes kept whole from a file of another program can make the usual layout larger than the lists read.
    const auto text = RecallSnapshotFile::textFor (document);

    // If the text does not fit, nothing is written and the fields keep what was typed.
    if (! text.fits())
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "The snapshot was not saved: " + text.whyNot + ".");
        return;
    }

    const auto& save = mixMode ? onSaveMix : onSaveRecall;
    // A missing callback counts as not written.
    const bool written = save != nullptr && save (text.text, details.fileName);

    // What was typed stays until it has reached the disk.
    if (written)
        clearFields();
}

void SaveSnapComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The layout is drawn on a 512 by 760 grid. For example, at a width of 1024, a is 2, so x is
    // 100 and the fields are 800 wide.
    const auto a = w / 512.0f;
    const auto b = h / 760.0f;
    const auto x = (int) (50.0f * a), width = (int) (400.0f * a);
    const auto r = (int) (40.0f * b), c = (int) (20.0f * b);

    for (int i = 0; i < 6; ++i)
    {
        // Row i has its caption at 100 + 70·i grid units and its field 20 units lower. The notes
        // field sits at 470 and is two rows high; Save sits at 570.
        fieldLabels[i]->setBounds (x, (int) ((100.0f + 70.0f * (float) i) * b), width, c);

        if (const juce::Font font (16.0f * a); fieldLabels[i]->getFont() != font)
            fieldLabels[i]->setFont (font);

        auto* field = editors[i];

        if (i < 5)
            field->setBounds (x, (int) ((120.0f + 70.0f * (float) i) * b), width, r);
        else
            field->setBounds (x, (int) (470.0f * b), width, 2 * r);

        field->applyFontToAllText (juce::Font (18.0f * a), true);
        field->applyColourToAllText (field->findColour (juce::TextEditor::textColourId), true);

        const auto left = (int) (w * 8.0f / 512.0f);
        // Integer division comes first: with r = 40, r / 4 is 10, so the top indent is 5.
        const auto top = (int) ((float) (r / 4) * 0.5f);

        if (field->getLeftIndent() != left || field->getTopIndent() != top)
            field->setIndents (left, top);

        field->setBorder (juce::BorderSize<int> (0));
    }

    leaveButton.setBounds (x, (int) (50.0f * b), (int) (20.0f * a), r / 2);

    auto* heading = fieldLabels[6];
    // The heading starts 30 grid units right of the fields, level with the leave button's right
    // side, and is placed r pixels down.
    heading->setBounds ((int) (50.0f * a + 30.0f * a), r, width, r);

    if (const juce::Font font (22.0f * a); heading->getFont() != font)
        heading->setFont (font);

    pageButtons[0]->setBounds (x, (int) (570.0f * b), width, r);
}
