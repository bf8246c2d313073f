#pragma once

#include "core/PageActionQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The FILE page: the projects folder, its projects and their mix and recall snapshots. */
class FileViewComponent : public juce::Component,
                          public juce::ChangeBroadcaster,
                          private juce::Timer
{
public:
    FileViewComponent();
    ~FileViewComponent() override;

    /** Takes the path as the projects folder, clears the current project and rebuilds the list. */
    void setProjectsFolder (juce::String path);

    /** Makes the named project (a folder inside the projects folder) current. */
    void loadProject (const juce::String& name);

    void updateProjectList();
    void updateMixSnaps();
    void updateRecallSnaps();

    /** Shows the captions and hints of the list state. */
    void showLabels();

    /** Shows the lists (refreshed) or the save page for mix or recall snapshots. */
    void setListView (bool showLists, bool isMix);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called at every folder rescan, after the visible list is refreshed. */
    std::function<void (FileViewComponent&)> onFolderRescanned;
    /** A project was loaded (its name) or the page went back to the project list (empty text). */
    std::function<void (const juce::String&)> onProjectChanged;
    /** The projects folder has been set. */
    std::function<void()> onProjectsFolderChanged;
    /** A recall snapshot was saved and selected. */
    std::function<void()> onRecallSnapshotSaved;
    /** The current mix scene to embed in a recall snapshot. */
    std::function<juce::var()> getEmbeddedMixScene;
    /** Applies a mix scene embedded in a recall snapshot. */
    std::function<void (const juce::var&)> applyEmbeddedMixScene;

    /** The request stored before each change message: 0 mix snapshot chosen, 1 recall snapshot chosen, 3 Back. */
    int requestCode = -1;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;
    bool isMix = true;
    /** 0 the project list, 1 inside a project. */
    int listState = 0;
    juce::File projectsFolder;
    juce::String currentProjectName;
    juce::String chosenMixSnapshotPath;
    juce::String selectedRecallSnapshotPath;
    juce::uint8 systemType = 0;

    juce::Viewport projectListViewport, mixSnapshotsViewport, recallSnapshotsViewport;
    juce::TextButton newProjectButton { "NEW PROJECT" };
    juce::TextButton backToProjectsButton { "< PROJECTS" };

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileViewComponent)
};
