/*
 * Writes a config file naming a projects folder and a current project into a scoped program
 * environment, builds the main component over it, and finds the file page among its direct
 * children. The tests then check which project the page opened, that leaving a project saves an
 * empty name, and that odd folder names reopen unchanged.
 */
#include <gtest/gtest.h>
#include "app/FindChild.h"
#include "app/MainComponent.h"
#include "ScopedSharedRoot.h"

TEST (FilePageGlue, ASavedProjectOpensOnlyWhileItIsStillAProject)
{
    struct Case { const char* saved; bool makeProject; const char* opened; };
    // A saved name opens only while its folder under the projects folder holds project.json.
    // "Gone" has no folder. "../Song" leads out of the projects folder, so it opens nothing even
    // though Song exists.
    const Case cases[] = { { "Song", true, "Song" }, { "Gone", false, "" }, { "../Song", true, "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        ScopedProgramEnvironment root { "brisvane_filepage" };

        if (c.makeProject)
            root.projects().getChildFile ("Song").getChildFile ("project.json").create();

        // Wrapping the object in a var gives it a reference-counted owner, so this raw new needs
        // no delete.
        auto* object = new juce::DynamicObject();
        object->setProperty ("projectsFolderPath", root.projects().getFullPathName());
        object->setProperty ("currentProject", c.saved);
        ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(), juce::JSON::toString (juce::var (object))));

        MainComponent main;
        auto* page = findChild<FileViewComponent> (main);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->currentProjectName, juce::String (c.opened));
    }
}

TEST (FilePageGlue, LeavingTheProjectSavesAnEmptyCurrentProject)
{
    ScopedProgramEnvironment root { "brisvane_filepage" };
    root.projects().getChildFile ("Song").getChildFile ("project.json").create();
    ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(),
                                              "{\"projectsFolderPath\": \"" + root.projects().getFullPathName() + "\", \"currentProject\": \"Song\"}"));

    MainComponent main;
    auto* page = findChild<FileViewComponent> (main);
    ASSERT_NE (page, nullptr);
    // Opening the list view brings the page to the project-open state that Back leaves.
    page->setListView (true, false);
    ASSERT_EQ (page->listState, FileViewComponent::projectOpenState);

    // The config must keep the currentProject key with an empty value rather than drop it, as both
    // expectations below require.
    page->backToProjects();

    const auto document = ConfigFile::loadObject (root.configFile());
    ASSERT_TRUE (document.has_value());
    EXPECT_TRUE (document->hasProperty ("currentProject"));
    EXPECT_EQ (document->getProperty ("currentProject", {}).toString(), "");
}

TEST (FilePageGlue, AProjectWithAnOddFolderNameOpensAgainAtTheNextStart)
{
    // Names with a leading tilde, surrounding spaces, a leading dot and a lone tilde; each must
    // come back as the same string and the same folder, not expanded or trimmed.
    for (const auto* name : { "~y", " sp ", ".dot", "~" })
    {
        SCOPED_TRACE (name);
        ScopedProgramEnvironment root { "brisvane_filepage" };
        // The path is joined as text, so the folder is exactly the projects path, a slash and the
        // name.
        const juce::File folder (root.projects().getFullPathName() + "/" + name);
        ASSERT_TRUE (folder.getChildFile ("project.json").create().wasOk());

        auto* object = new juce::DynamicObject();
        object->setProperty ("projectsFolderPath", root.projects().getFullPathName());
        object->setProperty ("currentProject", juce::String (name));
        ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(), juce::JSON::toString (juce::var (object))));

        MainComponent main;
        auto* page = findChild<FileViewComponent> (main);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->currentProjectName, juce::String (name));
        EXPECT_EQ (MainComponent::getOpenProjectFolder (*page), folder);
    }
}
