#pragma once

#include "core/AtomicFileWriter.h"
#include "core/BackgroundFileJobs.h"
#include "core/PageActionQueue.h"
#include "core/ProjectListScanner.h"
#include "core/SnapshotFileIndex.h"
#include "core/WriterLeftovers.h"
#include "files/FilesListComponent.h"
#include "files/SaveSnapComponent.h"
#include "lookandfeel/SaveButtonLookAndFeel.h"
#include "lookandfeel/PageTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    The FILE page: the projects folder, its projects and, for the open project, its mix snapshots and (on
    an SSL 9000 K system, type 7) its recall snapshots.

    It rescans what it shows once a second, reading again only the files that changed; large files are read
    on the snapshot index's own thread and their rows added when ready. It reports user actions by queuing
    an action and sending a change message (0 a mix snapshot was loaded, 1 a recall snapshot was loaded,
    3 leave the save page) and through its hooks; the owner calls its members directly.
*/
class FileViewComponent : public juce::Component,
                          public juce::ChangeBroadcaster,
                          private juce::Timer
{
public:
    /** listState: the page lists the projects, or the snapshots of the open project. */
    enum ListState
    {
        projectListState = 0,
        projectOpenState = 1
    };

    FileViewComponent();
    ~FileViewComponent() override;

    //==============================================================================
    /** Takes the path as the projects folder, clears the current project and rebuilds the list. */
    void setProjectsFolder (juce::String path);

    /** Makes the named project (a folder inside the projects folder) current. A name that is not one plain
        folder name is refused; a plain name whose folder is missing still opens, with empty lists. */
    void loadProject (const juce::String& name);

    /** Rescans the projects folder into projectFolders and the project list. */
    void updateProjectList();
    /** Rescans the open project's "mix" folder into mixSnapFiles and the mix list. */
    void updateMixSnaps();
    /** Rescans the open project's "recall" folder into recallSnapFiles and the recall list. */
    void updateRecallSnaps();

    /** The snapshot files of one kind in a folder, newest first. */
    juce::Array<juce::File> findSnapFiles (const juce::File& folder, bool isMixFolder);

    /** The open project's folder; juce::File() while no project is open. */
    juce::File getProjectFolder() const;
    /** The open project's "mix" folder; juce::File() while no project is open. Nothing is created. */
    juce::File getMixSubfolder() const;
    /** The open project's "recall" folder; juce::File() while no project is open. Nothing is created. */
    juce::File getRecallSubfolder() const;

    /** Shows the captions, hints, buttons and lists that the state calls for. */
    void showLabels();

    /** Shows the lists (refreshed) or the save page, and sets the save page's mode (mix or recall). */
    void setListView (bool showLists, bool isMix);

    /** Writes a recall snapshot handed over by the save page into the open project's "recall" folder, with
        the current mix scene embedded, selects it and shows it on the RECALL page. False, after saying why,
        when nothing was written. */
    bool saveRecallSnapshot (const juce::String& jsonText, const juce::String& typedName);

    /** Writes a mix-mode document handed over by the save page into the open project's "mix" folder.
        False, after saying why, when nothing was written. */
    bool saveMixSnapshot (const juce::String& jsonText, const juce::String& typedName);

    /** Opens the folder chooser for the projects folder. */
    void chooseFolder();

    /** Asks for a name and creates and opens a new project. */
    void createProject();

    /** Leaves the open project for the project list. */
    void backToProjects();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One step of the once-a-second rescan (the timer's body). */
    void rescan();

    //==============================================================================
    /** Called at every rescan tick with the page, whether or not the lists were rescanned. */
    std::function<void (FileViewComponent&)> onFolderRescanned;
    /** A project was loaded (its name) or closed (empty text). */
    std::function<void (const juce::String&)> onProjectChanged;
    /** The projects folder has been set. */
    std::function<void()> onProjectsFolderChanged;
    /** A recall snapshot was saved and selected. */
    std::function<void()> onRecallSnapshotSaved;
    /** The current mix scene to embed in a recall snapshot. */
    std::function<juce::var()> getEmbeddedMixScene;
    /** Applies a mix scene embedded in a recall snapshot, with the operator's mark of the click that chose it. */
    std::function<void (const juce::var&, OperatorMark)> applyEmbeddedMixScene;

    /** The lists are the page's state (false while the save page is shown). */
    bool listViewShown = true;
    /** The request stored before each change message: 0 mix snapshot chosen, 1 recall snapshot chosen, 3 leave the save page. */
    int requestCode = -1;
    /** Every action raised since the main component last read them, oldest first, each with its values
        (a loaded snapshot's "path"). */
    PageActionQueue pageActions;
    /** The save page's mode of the last setListView call: mix (true) or recall (false). */
    bool isMix = true;

    /** 0 folderPathLabel, 1 folderCaption, 2 noProjectsLabel, 3 noFolderLabel, 4 projectNameLabel,
        5 mixCaption, 6 recallCaption. */
    juce::OwnedArray<juce::Label> labels;
    juce::TextButton changeButton { "CHANGE" };
    juce::TextButton viewButton { "VIEW" };
    juce::TextButton newProjectButton { "NEW PROJECT" };
    juce::TextButton backToProjectsButton { "< PROJECTS" };

    /** The open project's name; empty while none is open. */
    juce::String currentProjectName;
    /** The projects found by the last rescan, in listing order. */
    juce::Array<juce::File> projectFolders;
    /** projectListState or projectOpenState. */
    int listState = projectListState;
    /** The shared system type, kept by the owner; 7 adds the recall column. */
    juce::uint8 systemType = 0;

    juce::Viewport projectListViewport, recallSnapshotsViewport, mixSnapshotsViewport;
    FilesListComponent projectList, recallList, mixList;
    /** Replaces the lists while a snapshot is being saved; the left half of the page. */
    SaveSnapComponent savePage;

    juce::Array<juce::File> mixSnapFiles, recallSnapFiles;
    juce::File projectsFolder;
    /** Full path of the recall snapshot the RECALL page is to show. */
    juce::String selectedRecallSnapshotPath;
    /** Full path of the mix snapshot loaded last from the mix list. */
    juce::String chosenMixSnapshotPath;
    /** Removes, away from the message thread, what killed saves left in a project as it is opened. */
    WriterLeftovers leftoverFiles;

private:
    void timerCallback() override;
    void sendAction (int code, const juce::String& path);
    void projectFolderDeleted (const juce::File& folder);
    /** Rescans the open project's snapshot lists: mix, and recall on an SSL 9000 K. */
    void rescanOpenProject();
    /** What the save page's box says when a snapshot was not written: the link that would have carried
        it out of the project, or that the write failed. */
    juce::String describeFailedSave (const AtomicFileWriter::Outcome& outcome) const;
    /** Rescans the open project's "mix" or "recall" folder into its files and list. */
    void rescanSnapshots (bool isMixFolder);
    /** Gives the list these files, drawing its rows again only when the listing changed. */
    static void showListing (FilesListComponent& list, juce::String& shownSignature,
                             const juce::Array<juce::File>& files, const juce::String& signature);
    /** Fills the save page's fields from its editedFile, read on the file jobs' thread. */
    void fillSavePageFromEditedFile();

    SnapshotFileIndex snapshotIndex;
    ProjectListScanner projectScanner;
    juce::String mixSignature, recallSignature;
    /** Counts setListView calls: a reading of the edited file that ends after another call fills nothing. */
    juce::uint64 savePageSwitches = 0;
    juce::SharedResourcePointer<BackgroundFileJobs> fileJobs;
    PageTooltipWindow tooltips { *this, 500 };
    SaveButtonLookAndFeel buttonLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileViewComponent)
};
