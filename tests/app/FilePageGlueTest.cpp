#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "ScopedIpcPipe.h"

#include <cstdlib>

void tolerateXErrorsLikeTheProgram();

namespace
{
    /** A shared-data root and a plug-in pipe of its own, so the test touches neither the real ones nor
        those of a test running beside it. */
    struct ScopedSharedRoot
    {
        juce::TemporaryFile holder;
        juce::File folder { holder.getFile() };
        ScopedIpcPipe pipe { "brisvane_filepage" };

        ScopedSharedRoot()
        {
            juce::Desktop::getInstance().getDisplays();
            tolerateXErrorsLikeTheProgram();
            folder.createDirectory();
            setenv ("BRISVANE_SHARED_ROOT", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedSharedRoot()
        {
            unsetenv ("BRISVANE_SHARED_ROOT");
            folder.deleteRecursively();
        }

        juce::File configFile() const  { return folder.getChildFile ("Brisvane_V3/config.json"); }
        juce::File projects() const    { return folder.getChildFile ("projects"); }
    };

    FileViewComponent* filePageOf (MainComponent& main)
    {
        for (auto* child : main.getChildren())
            if (auto* page = dynamic_cast<FileViewComponent*> (child))
                return page;

        return nullptr;
    }
}

TEST (FilePageGlue, ASavedProjectOpensOnlyWhileItIsStillAProject)
{
    struct Case { const char* saved; bool makeProject; const char* opened; };
    const Case cases[] = { { "Song", true, "Song" }, { "Gone", false, "" }, { "../Song", true, "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        ScopedSharedRoot root;

        if (c.makeProject)
            root.projects().getChildFile ("Song").getChildFile ("project.json").create();

        auto* object = new juce::DynamicObject();
        object->setProperty ("projectsFolderPath", root.projects().getFullPathName());
        object->setProperty ("currentProject", c.saved);
        ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(), juce::JSON::toString (juce::var (object))));

        MainComponent main;
        auto* page = filePageOf (main);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->currentProjectName, juce::String (c.opened));
    }
}

TEST (FilePageGlue, LeavingTheProjectSavesAnEmptyCurrentProject)
{
    ScopedSharedRoot root;
    root.projects().getChildFile ("Song").getChildFile ("project.json").create();
    ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(),
                                              "{\"projectsFolderPath\": \"" + root.projects().getFullPathName() + "\", \"currentProject\": \"Song\"}"));

    MainComponent main;
    auto* page = filePageOf (main);
    ASSERT_NE (page, nullptr);
    page->setListView (true, false);
    ASSERT_EQ (page->listState, FileViewComponent::projectOpenState);

    page->backToProjects();

    const auto document = ConfigFile::loadObject (root.configFile());
    ASSERT_TRUE (document.has_value());
    EXPECT_TRUE (document->hasProperty ("currentProject"));
    EXPECT_EQ (document->getProperty ("currentProject", {}).toString(), "");
}
