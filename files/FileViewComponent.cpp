/*
 * Runs the file page in two states: a list of the project folders in the chosen projects folder,
 * or the open project's mix snapshots with, when systemType is 7, its recall snapshots beside
 * them. A save page over the left half takes the lists' place. A one-second timer rescans
 * whichever lists are shown, the snapshot columns through snapshotIndex, and a list is redrawn
 * only when its files or the index's version change. Saves come from the save page's callbacks,
 * write the file, tell the index it was rewritten here and rescan. Choices for the host are pushed
 * to pageActions with a code and a path, then announced by a change message.
 */
#include "files/FileViewComponent.h"
#include "core/ProjectFolder.h"
#include "core/RecallSnapshotFile.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    // Indices into labels in the order the constructor creates them; there are seven values, which
    // is why that loop runs seven times.
    enum LabelIndex
    {
        folderPathLabel, folderCaption, noProjectsLabel, noFolderLabel, projectNameLabel, mixCaption, recallCaption
    };

    const juce::Colour orange (0xfff17a26);
}

// Starts in the project-list state with the save page added but hidden, binds every callback here,
// and starts the timer that drives rescan last.
FileViewComponent::FileViewComponent()
{
    for (auto* viewport : { &projectListViewport, &recallSnapshotsViewport, &mixSnapshotsViewport })
        addAndMakeVisible (viewport);

    addChildComponent (savePage);
    // False: each list is a member of this page, so its viewport must not delete it.
    projectListViewport.setViewedComponent (&projectList, false);
    recallSnapshotsViewport.setViewedComponent (&recallList, false);
    mixSnapshotsViewport.setViewedComponent (&mixList, false);

    for (auto* viewport : { &projectListViewport, &recallSnapshotsViewport, &mixSnapshotsViewport })
        viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, orange);

    // One label per LabelIndex value, so labels[folderCaption] and the others below address the
    // right one.
    for (int i = 0; i < 7; ++i)
        addAndMakeVisible (labels.add (new juce::Label()));

    labels[folderCaption]->setText ("Projects Folder:", juce::dontSendNotification);
    labels[noProjectsLabel]->setText ("No projects found. Create a new project to get started.", juce::dontSendNotification);
    labels[noFolderLabel]->setText ("No projects folder chosen", juce::dontSendNotification);
    labels[mixCaption]->setText ("Mix Snapshots", juce::dontSendNotification);
    labels[recallCaption]->setText ("Recall Snapshots", juce::dontSendNotification);
    labels[folderPathLabel]->setColour (juce::Label::textColourId, juce::Colours::white);
    labels[folderCaption]->setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));

    for (auto index : { projectNameLabel, mixCaption, recallCaption })
        labels[index]->setColour (juce::Label::textColourId, orange);

    // While the save page is shown the column captions stay, and the mix column's lies across its
    // File name field: the save page lies above them, so the field takes the clicks meant for it and
    // what is typed there is not drawn over.
    for (auto index : { mixCaption, recallCaption })
        labels[index]->toBehind (&savePage);

    // All three lists are given the page's one index, whose rows find() brings up to date at each
    // rescan.
    for (auto* list : { &projectList, &recallList, &mixList })
        list->documents = &snapshotIndex;

    // Large files are read on the index's own thread; their rows show as soon as they are ready.
    snapshotIndex.onBackgroundReadsDone = [this]
    {
        // Only while the open project's lists are shown; at other times the rows wait in the index
        // and appear with the next rescan that shows those lists.
        if (listViewShown && listState == projectOpenState)
            rescanOpenProject();
    };

    mixList.isMixList = true;
    savePage.onSaveRecall = [this] (const juce::String& text, const juce::String& name) { return saveRecallSnapshot (text, name); };
    savePage.onSaveMix = [this] (const juce::String& text, const juce::String& name) { return saveMixSnapshot (text, name); };
    savePage.onLeave = [this] { sendAction (3, {}); };
    projectList.onFolderChosen = [this] (const juce::String& name, bool open)
    {
        if (open)
            loadProject (name);
    };
    projectList.onFolderDeleted = [this] (const juce::File& folder) { projectFolderDeleted (folder); };

    recallList.onLoad = [this]
    {
        // With no selection, an empty path is sent and the empty path is also kept as the
        // selection.
        selectedRecallSnapshotPath = recallList.selectedFile == juce::File() ? juce::String()
                                                                             : recallList.selectedFile.getFullPathName();
        sendAction (1, selectedRecallSnapshotPath);
    };

    mixList.onLoad = [this]
    {
        chosenMixSnapshotPath = mixList.selectedFile.getFullPathName();
        sendAction (0, chosenMixSnapshotPath);
    };

    changeButton.onClick = [this] { chooseFolder(); };
    viewButton.onClick = [this]
    {
        if (projectsFolder.isDirectory())
            projectsFolder.revealToUser();
    };
    newProjectButton.onClick = [this] { createProject(); };
    backToProjectsButton.onClick = [this] { backToProjects(); };

    for (auto* button : { &changeButton, &viewButton, &newProjectButton, &backToProjectsButton })
    {
        addAndMakeVisible (button);
        button->setLookAndFeel (&buttonLook);
    }

    listState = projectListState;
    // Each tick calls rescan, so the lists follow their folders within about a second.
    startTimer (1000);
}

FileViewComponent::~FileViewComponent()
{
    stopTimer();

    // Each button lets go of buttonLook before the members are destroyed, since a look-and-feel
    // must outlive every component still using it.
    for (auto* button : { &changeButton, &viewButton, &newProjectButton, &backToProjectsButton })
        button->setLookAndFeel (nullptr);
}

void FileViewComponent::sendAction (int code, const juce::String& path)
{
    // The path travels under the key "path"; requestCode keeps the latest code for listeners that
    // read it when the change message arrives.
    juce::NamedValueSet params;
    params.set ("path", path);
    pageActions.push (code, std::move (params));
    requestCode = code;
    sendChangeMessage();
}

//==============================================================================
juce::File FileViewComponent::getProjectFolder() const
{
    // folderFor gives an empty juce::File for a name it refuses, and every caller here tests for
    // that.
    return ProjectFolder::folderFor (projectsFolder, currentProjectName);
}

juce::File FileViewComponent::getMixSubfolder() const
{
    const auto project = getProjectFolder();
    // An empty project folder gives an empty subfolder, never a "mix" path below nothing.
    return project == juce::File() ? juce::File() : project.getChildFile ("mix");
}

juce::File FileViewComponent::getRecallSubfolder() const
{
    const auto project = getProjectFolder();
    return project == juce::File() ? juce::File() : project.getChildFile ("recall");
}

void FileViewComponent::setProjectsFolder (juce::String path)
{
    // A relative or empty path gives juce::File(), which is no directory, so showLabels shows the
    // no-folder hint.
    projectsFolder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (projectsFolder.isDirectory())
        labels[folderPathLabel]->setText (projectsFolder.getFullPathName(), juce::dontSendNotification);

    // A project name belongs to the old projects folder, so none is open after the change.
    currentProjectName.clear();
    updateProjectList();

    if (onProjectsFolderChanged)
        onProjectsFolderChanged();
}

void FileViewComponent::loadProject (const juce::String& name)
{
    // A name the projects folder cannot hold a project under leaves the page as it was.
    if (ProjectFolder::folderFor (projectsFolder, name) == juce::File())
        return;

    currentProjectName = name;
    // Queues the sweep of this project's writer leftovers on the file-jobs thread; opening does
    // not wait for it.
    leftoverFiles.removeLater (WriterLeftovers::foldersOfProject (getProjectFolder()));
    recallList.isMixList = false;
    mixList.isMixList = true;
    savePage.recallFolder = getRecallSubfolder();
    savePage.mixFolder = getMixSubfolder();
    // Both lists are filled before the state changes, whatever systemType is, so the recall list
    // is ready if that column is shown.
    updateRecallSnaps();
    updateMixSnaps();

    if (onProjectChanged)
        onProjectChanged (name);

    // The state changes only after onProjectChanged has run; labels and layout then follow it.
    listState = projectOpenState;
    showLabels();
    resized();
}

void FileViewComponent::projectFolderDeleted (const juce::File& folder)
{
    // The open project's folder has gone: nothing may be saved into it any more.
    if (currentProjectName.isNotEmpty() && folder == getProjectFolder())
    {
        currentProjectName.clear();
        mixSnapFiles.clearQuick();
        recallSnapFiles.clearQuick();
        showLabels();

        if (onProjectChanged)
            onProjectChanged ({});
    }

    // Runs whether or not the open project went, so the project list drops the deleted folder.
    updateProjectList();
}

//==============================================================================
void FileViewComponent::updateProjectList()
{
    projectList.isMixList = false;

    // Called once a second: the scanner lists the projects folder only when its entries changed, so with
    // nothing new the list and the page are left as they are.
    if (! projectScanner.look (projectsFolder) && projectList.files.size() == projectFolders.size())
        return;

    // The scanner's projects become both the page's copy, used for layout and the empty-folder
    // hint, and the list's rows.
    projectFolders = projectScanner.getProjects();
    projectList.files = projectFolders;
    projectList.drawRows();
    resized();
    showLabels();
}

void FileViewComponent::showListing (FilesListComponent& list, juce::String& shownSignature,
                                     const juce::Array<juce::File>& files, const juce::String& signature)
{
    // The page rescans every second: rebuilding rows that show the same files would repaint the list for nothing.
    if (signature != shownSignature || list.files != files)
    {
        shownSignature = signature;
        list.files = files;
        list.drawRows();
    }
}

juce::Array<juce::File> FileViewComponent::findSnapFiles (const juce::File& folder, bool isMixFolder)
{
    return snapshotIndex.find (folder, isMixFolder);
}

void FileViewComponent::updateMixSnaps()
{
    rescanSnapshots (true);
}

void FileViewComponent::updateRecallSnaps()
{
    rescanSnapshots (false);
}

void FileViewComponent::rescanSnapshots (bool isMixFolder)
{
    auto& files = isMixFolder ? mixSnapFiles : recallSnapFiles;
    auto& shownSignature = isMixFolder ? mixSignature : recallSignature;
    auto& list = isMixFolder ? mixList : recallList;

    // With no project, the list and its signature are emptied, so whatever the next project shows
    // is drawn afresh.
    if (currentProjectName.isEmpty())
    {
        files.clear();
        shownSignature.clear();
        list.files.clear();
        list.drawRows();
        resized();
        return;
    }

    const auto folder = isMixFolder ? getMixSubfolder() : getRecallSubfolder();
    // The look that may stat and read files happens here, once per tick for each column shown.
    files = findSnapFiles (folder, isMixFolder);
    // The version is taken after find(), so it counts any row that this very look changed.
    showListing (list, shownSignature, files, juce::String (snapshotIndex.getVersion()));
    resized();
    (isMixFolder ? savePage.mixFolder : savePage.recallFolder) = folder;
}

//==============================================================================
void FileViewComponent::createProject()
{
    // The dialog answers later; the SafePointer turns null if the page is deleted before that.
    juce::Component::SafePointer<FileViewComponent> page (this);

    MessageBoxes::askForText ("New Project", "Enter a name for the new project:", "name", "Project Name:", {}, false,
                              "Create", "Cancel", [page] (bool create, const juce::String& text)
    {
        // Cancel, or a name of blanks only, leaves everything as it was.
        if (page == nullptr || ! create || text.trim().isEmpty())
            return;

        auto error = [] (const juce::String& message)
        {
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", message);
        };

        if (! page->projectsFolder.isDirectory())
            return error ("Please select a projects folder first.");

        // The name is cleaned before use; a name that cleans to nothing, or that folderFor
        // refuses, is invalid.
        const auto name = ProjectFolder::cleanName (text);
        const auto folder = ProjectFolder::folderFor (page->projectsFolder, name);

        if (name.isEmpty() || folder == juce::File())
            return error ("Invalid project name.");

        if (folder.exists())
            return error ("A project with this name already exists.");

        if (const auto result = ProjectFolder::create (folder, name, juce::Time::getCurrentTime(), page->systemType); result.failed())
            return error (result.getErrorMessage());

        // Listed first, then opened, so the project list already holds the new folder when the
        // user goes back to it.
        page->updateProjectList();
        page->loadProject (name);
    });
}

void FileViewComponent::chooseFolder()
{
    const auto start = projectsFolder.isDirectory() ? projectsFolder
                                                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::Component::SafePointer<FileViewComponent> page (this);

    MessageBoxes::chooseFolder ("Choose Projects Folder", start, [page] (const juce::File& chosen)
    {
        if (page == nullptr || chosen == juce::File())
            return;

        page->setProjectsFolder (chosen.getFullPathName());
        page->showLabels();
    });
}

void FileViewComponent::backToProjects()
{
    currentProjectName.clear();
    listState = projectListState;

    // The snapshot copies and signatures are emptied, so reopening any project redraws its lists
    // from scratch.
    recallSnapFiles = {};
    mixSnapFiles = {};
    recallList.files = recallSnapFiles;
    mixList.files = mixSnapFiles;
    recallSignature.clear();
    mixSignature.clear();

    updateProjectList();
    showLabels();
    resized();

    if (onProjectChanged)
        onProjectChanged ({});
}

void FileViewComponent::setListView (bool showLists, bool mix)
{
    // Counts every switch; a save-page fill that started before a later switch sees another count
    // and is dropped.
    ++savePageSwitches;
    listViewShown = showLists;
    isMix = mix;
    savePage.mixMode = mix;

    savePage.setPageLayout();
    savePage.setVisible (! showLists);
    // Fields are cleared at every switch; a mix save page is filled afterwards from the edited
    // file.
    savePage.clearFields();

    if (showLists)
    {
        if (listState == projectOpenState)
        {
            if (currentProjectName.isNotEmpty())
            {
                updateMixSnaps();

                // Only systemType 7 shows the recall column, so only then is that folder scanned.
                if (systemType == 7)
                    updateRecallSnaps();
            }
        }
        else
        {
            updateProjectList();
        }

        // With a project still named, the page returns to its lists, as after a save from the save
        // page.
        if (currentProjectName.isNotEmpty())
            listState = projectOpenState;
    }
    else
    {
        for (auto* c : std::initializer_list<juce::Component*> { &projectListViewport, &mixSnapshotsViewport, &recallSnapshotsViewport,
                                                                 &newProjectButton, &backToProjectsButton })
            c->setVisible (false);
    }

    showLabels();
    resized();

    if (mix && ! showLists)
        fillSavePageFromEditedFile();
}

void FileViewComponent::fillSavePageFromEditedFile()
{
    // Nothing to read: the fields stay as cleared.
    if (savePage.editedFile == juce::File())
        return;

    // The file may hold 8 MB: it is read on the file jobs' thread, and the fields are filled once it has
    // been, unless the page has been switched again meanwhile.
    const auto request = savePageSwitches;
    juce::Component::SafePointer<FileViewComponent> page (this);

    fileJobs->post<juce::StringArray> ([file = savePage.editedFile]
    {
        // A file that cannot be loaded counts as an empty document, so the texts come from
        // juce::var().
        const auto document = RecallSnapshotFile::load (file).value_or (juce::var());
        juce::StringArray texts;

        // Six texts in this order: texts[0] is the file name, texts[1] to texts[4] the details,
        // and texts[5] the comments.
        for (auto* key : { "filename", "title", "artist", "customer", "producer", "comments" })
            texts.add (RecallSnapshotFile::textOf (document, key));

        return texts;
    },
    [page, request] (juce::StringArray texts)
    {
        // Dropped when the page is gone or has been switched since the request, so an old file
        // never fills a newer page.
        if (page == nullptr || page->savePageSwitches != request)
            return;

        auto& editors = page->savePage.editors;
        const auto& fileName = texts[0];
        // The last five characters, ".json", are cut, so "take3.json" shows as "take3"; a name of
        // five characters or fewer leaves the field empty.
        editors[0]->setText (fileName.length() > 5 ? fileName.dropLastCharacters (5) : juce::String(), false);

        for (int i = 1; i < 5; ++i)
            page->savePage.showDetail (i, texts[i]);

        page->savePage.showNotes (texts[5]);

        // A file named untitled.json fills nothing in the end: its fields are cleared again.
        if (fileName == "untitled.json")
            page->savePage.clearFields();
    });
}

juce::String FileViewComponent::describeFailedSave (const AtomicFileWriter::Outcome& outcome) const
{
    // A target reached through a link out of the project gets a message from ProjectFolder; every
    // other failure is described from its error.
    if (outcome.state == AtomicFileWriter::Outcome::State::linkLeadsOutside)
        return "The snapshot was not saved: " + ProjectFolder::describeLinkOutside (getProjectFolder(), outcome) + ".";

    return AtomicFileWriter::describeFailure ("The snapshot could not be saved", outcome.error);
}

bool FileViewComponent::saveRecallSnapshot (const juce::String& jsonText, const juce::String& typedName)
{
    auto error = [] (const juce::String& message)
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", message);
        return false;
    };

    if (currentProjectName.isEmpty())
        return error ("Please select a project first.");

    if (listState == projectOpenState)
    {
        updateMixSnaps();

        if (systemType == 7)
            updateRecallSnaps();
    }
    else
    {
        updateProjectList();
    }

    auto document = RecallSnapshotFile::parse (jsonText.toRawUTF8(), jsonText.getNumBytesAsUTF8());

    // Text that is not a valid recall document is not written.
    if (! document)
        return error ("Invalid recall data.");

    // When the host supplies a mix scene, it is embedded in the document before the text is made.
    if (getEmbeddedMixScene)
        RecallSnapshotFile::embedMixScene (*document, getEmbeddedMixScene());

    const auto target = RecallSnapshotFile::fileFor (getRecallSubfolder(), typedName);

    // The old file is replaced only by a complete new one; a failed write leaves it as it was.
    if (getRecallSubfolder() == juce::File())
        return error ("The snapshot could not be saved.");

    const auto text = RecallSnapshotFile::textFor (*document);

    // A text that textFor finds unfit is refused with its reason, and nothing is written.
    if (! text.fits())
        return error ("The snapshot was not saved: " + text.whyNot + ".");

    // The project folder is passed so that the write can tell where the target lies relative to
    // it, as linkLeadsOutside shows.
    if (const auto outcome = RecallSnapshotFile::write (getProjectFolder(), target, text.text); ! outcome)
        return error (describeFailedSave (outcome));

    // The index reads the new bytes at its next look, even if it read this file moments ago.
    snapshotIndex.rewrittenHere (target);
    selectedRecallSnapshotPath = target.getFullPathName();
    recallList.selectedFile = target;

    setListView (true, false);
    // Scanned again because setListView scans the recall folder only when systemType is 7.
    updateRecallSnaps();
    repaint();

    if (onRecallSnapshotSaved)
        onRecallSnapshotSaved();

    return true;
}

bool FileViewComponent::saveMixSnapshot (const juce::String& jsonText, const juce::String& typedName)
{
    if (currentProjectName.isEmpty() || getMixSubfolder() == juce::File())
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Please select a project first.");
        return false;
    }

    mixList.askBeforeLoad = false;

    const auto target = RecallSnapshotFile::fileFor (getMixSubfolder(), typedName);

    // Mix text is written as given, without parsing or embedding.
    if (const auto outcome = RecallSnapshotFile::write (getProjectFolder(), target, jsonText); ! outcome)
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", describeFailedSave (outcome));
        return false;
    }

    snapshotIndex.rewrittenHere (target);

    updateMixSnaps();
    repaint();
    return true;
}

//==============================================================================
void FileViewComponent::timerCallback()
{
    rescan();
}

void FileViewComponent::rescan()
{
    // No scan while the save page is up; showing the lists again scans at once.
    if (listViewShown)
    {
        if (listState == projectListState)
            updateProjectList();
        else
            rescanOpenProject();
    }

    if (onFolderRescanned)
        onFolderRescanned (*this);
}

void FileViewComponent::rescanOpenProject()
{
    if (currentProjectName.isEmpty())
        return;

    updateMixSnaps();

    if (systemType == 7)
        updateRecallSnaps();
}

void FileViewComponent::showLabels()
{
    const auto open = listState == projectOpenState;
    const auto recall = open && systemType == 7;

    labels[folderPathLabel]->setVisible (true);
    labels[folderCaption]->setVisible (true);

    labels[projectNameLabel]->setVisible (open && currentProjectName.isNotEmpty());

    if (open && currentProjectName.isNotEmpty())
        labels[projectNameLabel]->setText (currentProjectName, juce::dontSendNotification);

    newProjectButton.setVisible (listViewShown && ! open);
    backToProjectsButton.setVisible (listViewShown && open);

    labels[mixCaption]->setVisible (open);
    labels[recallCaption]->setVisible (recall);

    projectListViewport.setVisible (! open && listViewShown);
    mixSnapshotsViewport.setVisible (open && listViewShown);
    recallSnapshotsViewport.setVisible (recall && listViewShown);

    // The two hints belong to the project list only: one when the folder holds no projects, the
    // other when no folder is chosen.
    if (listViewShown && ! open)
    {
        labels[noProjectsLabel]->setText ("No projects found. Create a new project to get started.", juce::dontSendNotification);
        labels[noProjectsLabel]->setVisible (projectsFolder.isDirectory() && projectFolders.isEmpty());
        labels[noFolderLabel]->setVisible (! projectsFolder.isDirectory());
    }
    else
    {
        labels[noProjectsLabel]->setVisible (false);
        labels[noFolderLabel]->setVisible (false);
    }
}

//==============================================================================
void FileViewComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Sizes scale from a 1024 by 672 layout: at 2048 wide, u is 2 and the 16-point fonts draw at
    // 32.
    const auto u = w / 1024.0f;

    g.fillAll (juce::Colours::black);

    // The panel is inset by w/40 at each side and 22u at top and bottom: at 1024 wide it starts at
    // x 25.6 and is 972.8 wide.
    const juce::Rectangle<float> panel (w / 40.0f, 22.0f * u, w - w / 20.0f, h - 44.0f * u);
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (panel, 10.0f * u);
    g.setColour (juce::Colours::whitesmoke);
    g.drawRoundedRectangle (panel, 10.0f * u, 1.0f);
}

void FileViewComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto u = w / 1024.0f;
    const auto v = h / 672.0f;

    auto place = [] (juce::Component& c, float x, float y, float width, float height)
    {
        c.setBounds ((int) x, (int) y, (int) width, (int) height);
    };

    for (auto index : { noProjectsLabel, noFolderLabel, folderPathLabel, folderCaption, projectNameLabel })
        labels[index]->setFont (juce::Font (16.0f * u));

    for (auto index : { mixCaption, recallCaption })
        labels[index]->setFont (juce::Font (1.1f * 16.0f * u));

    place (*labels[noProjectsLabel], 300.0f * u, 270.0f * v, w / 2.0f, 100.0f * v);
    place (*labels[noFolderLabel], 400.0f * u, 270.0f * v, w / 2.0f, 30.0f * v);
    place (viewButton, 802.0f * u, 50.0f * v, 80.0f * u, 40.0f * v);
    place (changeButton, 890.0f * u, 50.0f * v, 80.0f * u, 40.0f * v);
    place (*labels[folderCaption], 370.0f * u, 50.0f * v, 120.0f * u, 40.0f * v);
    place (*labels[folderPathLabel], 490.0f * u, 50.0f * v, 304.0f * u, 40.0f * v);
    place (backToProjectsButton, 50.0f * u, 50.0f * v, 120.0f * u, 40.0f * v);
    place (*labels[projectNameLabel], 180.0f * u, 50.0f * v, 200.0f * u, 40.0f * v);
    place (newProjectButton, 50.0f * u, 50.0f * v, 120.0f * u, 40.0f * v);

    // A row is 100 units of its list's own width, not of the page's: the list ends at its last row.
    auto sizeList = [] (FilesListComponent& list, const juce::Viewport& viewport, float width, int rows)
    {
        // The list is narrower than its viewport by the scroll bar, so no row lies under it, and
        // it is as tall as its rows at that width.
        const auto listWidth = (int) (width - (float) viewport.getScrollBarThickness());
        list.setSize (listWidth, FilesListComponent::heightOfRows (rows, listWidth));
    };

    if (listState == projectListState)
    {
        place (projectListViewport, 50.0f * u, 115.0f * v, 920.0f * u, 530.0f * v);
        sizeList (projectList, projectListViewport, 920.0f * u, projectFolders.size());
    }
    else
    {
        // With the recall column, each column is 450u wide; without it, mix takes the full 920u.
        const auto columnWidth = systemType == 7 ? 450.0f * u : 920.0f * u;
        place (*labels[mixCaption], 50.0f * u, 115.0f * v, columnWidth, 30.0f * v);
        place (mixSnapshotsViewport, 50.0f * u, 145.0f * v, columnWidth, 500.0f * v);
        sizeList (mixList, mixSnapshotsViewport, columnWidth, mixSnapFiles.size());

        if (systemType == 7)
        {
            place (*labels[recallCaption], 520.0f * u, 115.0f * v, 450.0f * u, 30.0f * v);
            place (recallSnapshotsViewport, 520.0f * u, 145.0f * v, 450.0f * u, 500.0f * v);
            sizeList (recallList, recallSnapshotsViewport, 450.0f * u, recallSnapFiles.size());
        }
    }

    savePage.setBounds (0, 0, getWidth() / 2, getHeight());
    savePage.resized();
}
