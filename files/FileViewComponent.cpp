#include "files/FileViewComponent.h"

FileViewComponent::FileViewComponent()
{
    addChildComponent (projectListViewport);
    addChildComponent (mixSnapshotsViewport);
    addChildComponent (recallSnapshotsViewport);
    addChildComponent (newProjectButton);
    addChildComponent (backToProjectsButton);
    startTimer (1000);
}

FileViewComponent::~FileViewComponent()
{
    stopTimer();
}

void FileViewComponent::setProjectsFolder (juce::String path)
{
    projectsFolder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    currentProjectName.clear();
    updateProjectList();

    if (onProjectsFolderChanged)
        onProjectsFolderChanged();
}

void FileViewComponent::loadProject (const juce::String& name)
{
    currentProjectName = name;
    updateRecallSnaps();
    updateMixSnaps();
    showLabels();
    resized();

    if (onProjectChanged)
        onProjectChanged (name);

    listState = 1;
}

void FileViewComponent::updateProjectList() {}
void FileViewComponent::updateMixSnaps() {}
void FileViewComponent::updateRecallSnaps() {}
void FileViewComponent::showLabels() {}

void FileViewComponent::setListView (bool showLists, bool mix)
{
    isMix = mix;
    projectListViewport.setVisible (showLists && listState == 0);
}

void FileViewComponent::timerCallback()
{
    if (onFolderRescanned)
        onFolderRescanned (*this);
}

void FileViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void FileViewComponent::resized() {}
