/*
 * Renders FileViewComponent into images, saves each as a named screenshot and checks chosen
 * pixels, bounds and label visibility. The first test takes one page from no folder, through an
 * empty folder and a three-project list, to an open project under system types 7 and 9. The second
 * checks a page at twice that size and the loaded row's outline. The third checks that Japanese,
 * Chinese and Korean titles each draw real glyphs. Project folders are built on disk first, and
 * the page is told to rescan or relayout after each change.
 */
#include <gtest/gtest.h>
#include "Screenshots.h"

#include "FilesTestSupport.h"
#include "files/FileViewComponent.h"
#include "lookandfeel/FontFallbackLookAndFeel.h"

#include <map>

namespace
{
    // Snapshots the whole component with its children at scale 1, so image pixels match the
    // component's local coordinates one to one.
    juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** The pixel at the centre of a child's bounds, in the page's image. */
    juce::Colour centreOf (const juce::Image& image, const juce::Component& page, const juce::Component& child)
    {
        // Maps the child's bounds into page coordinates, so this works for children at any depth,
        // such as a button inside a row of a scrolled list.
        const auto centre = page.getLocalArea (&child, child.getLocalBounds()).getCentre();
        return image.getPixelAt (centre.x, centre.y);
    }

    // Recall files are numbered from 0 (take0.json) and mix files from 1 (snapshot_1.json).
    // Calling this again on an existing project adds files to it, as the open-project step below
    // does for "Live Mix".
    void makeProject (const juce::File& projects, const juce::String& name, int recallFiles, int mixFiles)
    {
        const auto folder = projects.getChildFile (name);
        folder.getChildFile ("project.json").create();
        folder.getChildFile ("recall").createDirectory();
        folder.getChildFile ("mix").createDirectory();

        for (int i = 0; i < recallFiles; ++i)
            folder.getChildFile ("recall").getChildFile ("take" + juce::String (i) + ".json")
                  .replaceWithText (R"({"filename":"take.json","title":"Take )" + juce::String (i)
                                    + R"(","artist":"The Band","date":"7 Jan 2026","comments":"Verse and chorus"})");

        for (int i = 0; i < mixFiles; ++i)
            folder.getChildFile ("mix").getChildFile ("snapshot_" + juce::String (i + 1) + ".json")
                  .replaceWithText (R"({"filename":"s.json","titles":null,"notes":"Rough mix )" + juce::String (i + 1) + R"("})");
    }
}

TEST (FileViewScreenshots, NoFolderEmptyFolderProjectListAndOpenProjects)
{
    TempFolder temp;
    const auto projects = temp.folder.getChildFile ("projects");
    FileViewComponent page;
    page.setSize (1024, 672);
    // Expected fills of the panel background and of a list row.
    const juce::Colour panel (0xff222222), row (0xff444444);

    // No folder chosen.
    page.setProjectsFolder (projects.getFullPathName());
    page.showLabels();
    auto image = render (page);
    saveScreenshot (image, "file-no-folder");
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (60, 640), panel);
    // With the folder absent, label 3 is the one shown, at a fixed place for a 1024×672 page.
    EXPECT_TRUE (page.labels[3]->isVisible());
    EXPECT_EQ (page.labels[3]->getBounds(), juce::Rectangle<int> (400, 270, 512, 30));

    // An empty folder.
    projects.createDirectory();
    // The folder now exists, so the same call moves the page from label 3 to label 2, and label 0
    // shows the folder path.
    page.setProjectsFolder (projects.getFullPathName());
    image = render (page);
    saveScreenshot (image, "file-empty-folder");
    EXPECT_TRUE (page.labels[2]->isVisible());
    EXPECT_FALSE (page.labels[3]->isVisible());
    EXPECT_EQ (page.labels[0]->getText(), projects.getFullPathName());

    // A project list.
    makeProject (projects, "Live Mix", 0, 0);
    makeProject (projects, "Album Session", 0, 0);
    makeProject (projects, "Broadcast", 0, 0);
    // The projects were made after the folder was set, so the list is rescanned before rendering.
    page.updateProjectList();
    image = render (page);
    saveScreenshot (image, "file-project-list");
    ASSERT_EQ (countRowsOnScreen (page.projectList), 3);
    EXPECT_EQ (page.projectListViewport.getBounds(), juce::Rectangle<int> (50, 115, 920, 530));
    // 300 is three rows of 100 list units; rows are 100 units of a 912-unit width, so the list is
    // 912 pixels wide here.
    EXPECT_EQ (page.projectList.getHeight(), 300);
    const auto open = centreOf (image, page, page.projectList.getRowOnScreen (0)->first);
    // The Open button at the first row's centre is bluish: blue exceeds red by more than 100.
    EXPECT_GT (open.getBlue(), open.getRed() + 100);
    // Five pixels in from the viewport's left and 50 below its top lies inside the first row.
    EXPECT_EQ (image.getPixelAt (55, 115 + 50), row);

    // An open project on an SSL 9000 K system: two columns.
    makeProject (projects, "Live Mix", 3, 2);
    page.systemType = 7;
    page.loadProject ("Live Mix");
    image = render (page);
    saveScreenshot (image, "file-open-project-type7");
    // Two 450-wide columns with a 20-pixel gap span x 50 to 970, the same extent as the 920-wide
    // project list.
    EXPECT_EQ (page.mixSnapshotsViewport.getBounds(), juce::Rectangle<int> (50, 145, 450, 500));
    EXPECT_EQ (page.recallSnapshotsViewport.getBounds(), juce::Rectangle<int> (520, 145, 450, 500));
    EXPECT_TRUE (page.recallSnapshotsViewport.isVisible());
    EXPECT_EQ (countRowsOnScreen (page.recallList), 3);
    EXPECT_EQ (page.labels[4]->getText(), "Live Mix");

    // The same project on a Slidebank: the mix column only, full width.
    page.systemType = 9;
    page.showLabels();
    page.resized();
    image = render (page);
    saveScreenshot (image, "file-open-project-type9");
    EXPECT_EQ (page.mixSnapshotsViewport.getBounds(), juce::Rectangle<int> (50, 145, 920, 500));
    EXPECT_FALSE (page.recallSnapshotsViewport.isVisible());
    EXPECT_FALSE (page.labels[6]->isVisible());
}

TEST (FileViewScreenshots, TheLoadedRowIsOutlinedAndTheLayoutScales)
{
    TempFolder temp;
    const auto projects = temp.folder.getChildFile ("projects");
    projects.createDirectory();
    makeProject (projects, "Song", 2, 0);

    FileViewComponent page;
    // Twice the first test's size, so each bound doubles; for example, the recall column at
    // 520,145,450,500 becomes 1040,290,900,1000.
    page.setSize (2048, 1344);
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    page.loadProject ("Song");
    // Loads the first recall row so that it is drawn outlined.
    click (shownRow (page.recallList, 0).first);

    EXPECT_EQ (page.recallSnapshotsViewport.getBounds(), juce::Rectangle<int> (1040, 290, 900, 1000));
    EXPECT_EQ (page.labels[5]->getFont().getHeight(), 1.1f * 32.0f);

    const auto image = render (page.recallList);
    // u is one list unit in pixels: row 0 spans y 0 to 100u and row 1 spans 100u to 200u.
    const auto u = (float) page.recallList.getWidth() / 912.0f;
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 140 && c.getGreen() < 190 && c.getBlue() < 40; };
    // Two units in from the left edge, halfway down row 0, lies on the loaded row's outline; the
    // same x in row 1 must not be orange.
    EXPECT_TRUE (isOrange (image.getPixelAt ((int) (2.0f * u), (int) (50.0f * u))));
    EXPECT_FALSE (isOrange (image.getPixelAt ((int) (2.0f * u), (int) (150.0f * u))));
}

TEST (FileViewScreenshots, RowsTitledInJapaneseChineseAndKoreanDrawTheirOwnGlyphs)
{
    // The program's default look, whose fonts fall back per character.
    const FontFallbackLookAndFeel::ScopedDefault programFonts;
    TempFolder temp;
    const auto projects = temp.folder.getChildFile ("projects");
    // The project folder's own name is non-ASCII, and label 4 must show it unchanged.
    const auto projectName = juce::String::fromUTF8 ("夜明けセッション");
    const auto recall = projects.getChildFile (projectName).getChildFile ("recall");
    recall.createDirectory();

    // Titles of one length, and one in characters no font has, whose row shows the missing-glyph boxes.
    const juce::String titles[] { juce::String::fromUTF8 ("夜明けの歌声"), juce::String::fromUTF8 ("我们的新专辑"),
                                  juce::String::fromUTF8 ("새벽의노래들"), juce::String::fromUTF8 ("\xee\x80\x80\xee\x80\x81\xee\x80\x82"
                                                                                          "\xee\x80\x83\xee\x80\x84\xee\x80\x85") };

    // JSON::toString escapes the titles; the var takes ownership of the released object.
    for (int i = 0; i < 4; ++i)
    {
        auto snapshot = std::make_unique<juce::DynamicObject>();
        snapshot->setProperty ("filename", "take" + juce::String (i) + ".json");
        snapshot->setProperty ("title", titles[i]);
        snapshot->setProperty ("artist", juce::String::fromUTF8 ("歌手"));
        snapshot->setProperty ("comments", "Verse");
        recall.getChildFile ("take" + juce::String (i) + ".json").replaceWithText (juce::JSON::toString (juce::var (snapshot.release())));
    }

    FileViewComponent page;
    page.setSize (1024, 672);
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    page.loadProject (projectName);
    ASSERT_EQ (page.recallList.files.size(), 4);

    // The title line of each row, as drawn on the page.
    std::map<juce::String, juce::Image> titleLines;

    // Each row's title line is clipped from a fresh render of the whole page. Keying by text gives
    // four entries only if all four titles are shown and distinct.
    for (int row = 0; row < 4; ++row)
    {
        auto& line = shownRow (page.recallList, row).lines[0];
        const auto image = render (page);
        titleLines[line.getText()] = image.getClippedImage (page.getLocalArea (&line, line.getLocalBounds()));
    }

    saveScreenshot (render (page), "file-cjk-titles");
    ASSERT_EQ (titleLines.size(), 4u);
    EXPECT_EQ (page.labels[4]->getText(), projectName);

    // Reads both images over a's size, so b must be at least as large as a.
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    };

    const auto& boxes = titleLines[titles[3]];

    for (int i = 0; i < 3; ++i)
    {
        // Each real title must differ by more than 100 pixels from the missing-glyph row and from
        // every other real title.
        EXPECT_GT (differing (titleLines[titles[i]], boxes), 100) << titles[i] << " draws as missing-glyph boxes";

        for (int j = i + 1; j < 3; ++j)
            EXPECT_GT (differing (titleLines[titles[i]], titleLines[titles[j]]), 100) << titles[i] << " / " << titles[j];
    }
}
