#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "RealSizedSnapshots.h"
#include "core/ConfigFile.h"
#include "core/FittedJsonText.h"
#include "core/MixSceneDirectory.h"
#include "core/MixSceneFile.h"
#include "files/FileViewComponent.h"
#include "mixview/BankOrderFile.h"
#include "mixview/SnapshotManager.h"

// Every file the program writes and reads again is read up to a cap. Another program may write one of them
// tightly (one line, no blanks, characters as UTF-8) just under that cap; the program's own save of one small
// edit must leave a file its reader still takes, with the edit, or refuse with a message and leave the file
// as it was, byte for byte. It never turns a file the program shows into one it no longer reads.

namespace
{
    /** Another program's attachment to a file (a picture as base64 text): ASCII that JSON writes as it is. */
    juce::String base64Of (juce::int64 length)
    {
        static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        juce::MemoryOutputStream out ((size_t) juce::jmax ((juce::int64) 0, length) + 1);
        juce::uint32 state = 12345;

        for (juce::int64 i = 0; i < length; ++i)
        {
            state = state * 1664525u + 1013904223u;
            out.writeByte (digits[(state >> 24) & 63]);
        }

        return out.toUTF8();
    }

    /** The document as a tool writes it tightly, its member "attachment" grown so that the text is exactly
        `bytes` long. */
    juce::String tightTextOf (juce::var document, juce::int64 bytes)
    {
        auto* object = document.getDynamicObject();
        object->setProperty ("attachment", juce::String());
        const auto bare = (juce::int64) FittedJsonText::tight (document, true).getNumBytesAsUTF8();
        object->setProperty ("attachment", base64Of (bytes - bare));
        return FittedJsonText::tight (document, true);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** How long a wait may last before the test counts what it waits for as hung. */
    constexpr int hangLimitMs = 600000;

    /** Lets the page's rescans run until the list holds the file with its row showing the text on the line;
        false when that does not come about before hangLimitMs. */
    bool showsRow (FileViewComponent& page, FilesListComponent& list, const juce::File& file, int line, const juce::String& text)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) hangLimitMs;

        for (;;)
        {
            if (const auto row = list.files.indexOf (file); row >= 0)
                if (auto* components = list.getRowOnScreen (row); components != nullptr && components->lines[line].getText() == text)
                    return true;

            if (juce::Time::getMillisecondCounter() > until)
                return false;

            page.rescan();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    /** A projects folder with the project "Song" and the FILE page of a console with recall. */
    struct Studio
    {
        Studio()
        {
            project.getChildFile ("mix").createDirectory();
            project.getChildFile ("recall").createDirectory();
            project.getChildFile ("project.json").replaceWithText ("{}");
            page.setSize (1024, 672);
            page.systemType = 7;
        }

        void openProject()
        {
            page.setProjectsFolder (projects.getFullPathName());
            page.loadProject ("Song");
        }

        /** Edit on the file's row of the list, the note given one more key, Save: true when nothing said it
            was not saved, else the message in `message`. */
        bool editNote (FilesListComponent& list, const juce::File& file, int noteLine, const juce::String& note,
                       const juce::String& edited, juce::String& message)
        {
            openProject();

            if (! showsRow (page, list, file, noteLine, note))
            {
                message = "the file was not listed before the edit";
                return false;
            }

            dialogs.boxes.clear();
            dialogs.type (edited);
            shownRow (list, list.files.indexOf (file)).edit.triggerClick();

            // Reading and writing a file of 8 MB takes its time on a busy machine under a sanitizer: the bound
            // only keeps a hung job from hanging the test.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            EXPECT_TRUE (juce::SharedResourcePointer<BackgroundFileJobs>()->finishAll (hangLimitMs)) << "the file jobs hang";

            if (dialogs.boxes.size() < 2)
                return true;

            message = dialogs.boxes.back().message;
            return false;
        }

        TempFolder temp;
        juce::File projects { temp.folder.getChildFile ("projects") };
        juce::File project { projects.getChildFile ("Song") };
        DialogAnswerer dialogs;
        FileViewComponent page;
    };

    /** A kind of file the program writes and reads again, and one edit of it as the user makes it. */
    struct Kind
    {
        const char* name;
        /** What its reader takes. */
        juce::int64 cap;
        /** Where it lies in the project's folder (the settings files in folders of their own there, for the test). */
        const char* path;
        /** What the file of another program holds, before the attachment that brings it to its size. */
        std::function<juce::var()> document;
        /** The user's edit, saved as the program saves it: true when written, else the message given. */
        std::function<bool (Studio&, const juce::File&, juce::String& message)> saveEdit;
        /** The edited value as the program reads the file back after the save; nothing when it reads none. */
        std::function<std::optional<juce::String> (Studio&, const juce::File&)> readEdited;
        /** The value after the edit. */
        juce::String edited;
    };

    const juce::String recallNote { "Vocal up two dB in the last verse" };
    const juce::String mixNote { "Strings a touch louder in the bridge" };

    /** Notes a user keeps in a settings file, in a language that JSON's usual layout writes as escapes. */
    juce::String japaneseNotes()
    {
        return juce::String::repeatedString (juce::String::fromUTF8 ("録音の記録。ボーカルは最後のヴァースで二デシベル上げる。"), 40);
    }

    juce::var recallSnapshot()
    {
        // A 96-channel scan as the program saves it, an artist whose name is not ASCII, and the note.
        auto document = juce::JSON::parse (RealSizedSnapshots (96).text ("Take 7"));
        document.getDynamicObject()->setProperty ("artist", juce::String::fromUTF8 ("Sigur R\xc3\xb3s"));
        document.getDynamicObject()->setProperty ("comments", recallNote);
        return document;
    }

    juce::var mixSnapshot()
    {
        RecallSnapshotFile::Details details;
        details.fileName = "Mix 3";
        details.title = "Mix 3";
        auto document = RecallSnapshotFile::makeMixDocument (details, juce::Time (2026, 0, 7, 12, 0, 0, 0, true), 3,
                                                             { "Kick", "Snare", "Bass", "Vocal" }, {});
        document.getDynamicObject()->setProperty ("data", MixSceneFile::makeChannelArray (std::vector<MixSceneFile::Channel> (96)));
        document.getDynamicObject()->setProperty ("notes", mixNote);
        return document;
    }

    /** A snapshot whose note the user gives one more key in the Edit box of its list, then Save. */
    Kind noteKind (const char* name, const char* path, std::function<juce::var()> document, bool mix, const juce::String& note)
    {
        const auto line = mix ? 1 : 3;
        const juce::String key (mix ? "notes" : "comments");
        const auto listOf = [mix] (Studio& studio) -> FilesListComponent& { return mix ? studio.page.mixList : studio.page.recallList; };

        return { name, RecallSnapshotFile::maxFileBytes, path, std::move (document),
                 [=] (Studio& studio, const juce::File& file, juce::String& message)
                 {
                     return studio.editNote (listOf (studio), file, line, note, note + "Q", message);
                 },
                 // Listed, and read as the RECALL page and the Edit box read it.
                 [=] (Studio& studio, const juce::File& file) -> std::optional<juce::String>
                 {
                     const auto read = RecallSnapshotFile::load (file);

                     if (! read || ! showsRow (studio.page, listOf (studio), file, line, note + "Q"))
                         return {};

                     return RecallSnapshotFile::textOf (*read, key);
                 },
                 note + "Q" };
    }

    /** The kind's file as another program wrote it, tightly, `bytes` long. */
    juce::File placeFile (Studio& studio, const Kind& kind, juce::int64 bytes)
    {
        const auto file = studio.project.getChildFile (kind.path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (tightTextOf (kind.document(), bytes));
        return file;
    }

    std::vector<Kind> kinds()
    {
        return {
            noteKind ("recall snapshot, Edit Comments", "recall/Take7.json", recallSnapshot, false, recallNote),
            noteKind ("mix snapshot, Edit Scene Notes", "mix/Mix3.json", mixSnapshot, true, mixNote),

            { "mix scene, slot renamed", MixSceneFile::maxFileSize, "mix/B/snapshot_2.json",
              []
              {
                  return MixSceneFile::makeScene (1, 1, "Song", juce::Time (2026, 0, 7, 12, 0, 0, 0, true), "Verse",
                                                  std::vector<MixSceneFile::Channel> (96));
              },
              [] (Studio& studio, const juce::File&, juce::String& message)
              {
                  SnapshotManager panel;
                  panel.saveSlotName (1, 1, "VerseQ", studio.project);

                  if (studio.dialogs.boxes.empty())
                      return true;

                  message = studio.dialogs.boxes.back().message;
                  return false;
              },
              [] (Studio& studio, const juce::File&) -> std::optional<juce::String>
              {
                  MixSceneDirectory directory;
                  const auto& slots = directory.scan (studio.project);

                  if (! MixSceneFile::readObject (MixSceneFile::getSlotFile (studio.project, 1, 1)))
                      return {};

                  return slots[9].name;
              },
              "VerseQ" },

            { "main settings, system size", (juce::int64) ConfigFile::maxFileSize, "Brisvane_V3/config.json",
              []
              {
                  auto* object = new juce::DynamicObject();
                  object->setProperty ("projectsFolderPath", "/home/engineer/Projects");
                  object->setProperty ("currentProject", "Song");
                  object->setProperty ("recallConsoleType", "J");
                  object->setProperty ("systemType", 7);
                  object->setProperty ("systemSize", 48);
                  object->setProperty ("version", "1.0");
                  object->setProperty ("notes", japaneseNotes());
                  return juce::var (object);
              },
              [] (Studio&, const juce::File& file, juce::String&)
              {
                  ConfigFile::State state;
                  state.projectsFolderPath = "/home/engineer/Projects";
                  state.currentProject = "Song";
                  state.recallConsoleType = "J";
                  state.systemType = 7;
                  state.systemSize = 128;
                  return ConfigFile (file).save (state);
              },
              [] (Studio&, const juce::File& file) -> std::optional<juce::String>
              {
                  if (const auto size = ConfigFile (file).read().systemSize)
                      return juce::String (*size);

                  return {};
              },
              "128" },

            { "mix view settings, bank order", (juce::int64) ConfigFile::maxFileSize, "Brisvane9K/config.json",
              []
              {
                  auto* object = new juce::DynamicObject();
                  object->setProperty ("windowWidth", 1200);
                  object->setProperty ("windowHeight", 920);
                  object->setProperty ("bankOrder", juce::Array<juce::var> { 1, 0, 2, 3, 4, 5 });
                  object->setProperty ("notes", japaneseNotes());
                  return juce::var (object);
              },
              [] (Studio&, const juce::File& file, juce::String&)
              {
                  return BankOrderFile (file).save ({ 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
              },
              [] (Studio&, const juce::File& file) -> std::optional<juce::String>
              {
                  if (const auto order = BankOrderFile (file).readStoredOrder())
                      return juce::JSON::toString (*order, true);

                  return {};
              },
              "[1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]" },
        };
    }
}

TEST (SavesWithinReadLimits, AFileJustUnderItsReadersCapStaysReadableWithTheEditAfterASave)
{
    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        Studio studio;

        // As the report found it: 208 bytes under the cap, 8,388,400 bytes for a snapshot.
        const auto file = placeFile (studio, kind, kind.cap - 208);
        ASSERT_EQ (file.getSize(), kind.cap - 208);

        juce::String message;
        EXPECT_TRUE (kind.saveEdit (studio, file, message)) << message;
        EXPECT_LE (file.getSize(), kind.cap);
        EXPECT_EQ (kind.readEdited (studio, file).value_or ("(not read)"), kind.edited);
    }
}

TEST (SavesWithinReadLimits, AnEditThatWouldPassTheCapInEveryLayoutIsRefusedSayingWhyAndTheFileStaysAsItWas)
{
    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        Studio studio;

        // Exactly at the cap, in the tightest layout: the edit adds to it.
        const auto file = placeFile (studio, kind, kind.cap);
        const auto before = bytesOf (file);
        ASSERT_EQ ((juce::int64) before.getSize(), kind.cap);

        juce::String message;
        EXPECT_FALSE (kind.saveEdit (studio, file, message));
        EXPECT_TRUE (bytesOf (file) == before) << "the file changed";
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "a file was left beside it";

        // The settings files' saver reports a failed save in a box of its own (SettingsSaveWarning).
        if (! juce::String (kind.name).contains ("settings"))
            EXPECT_TRUE (message.contains ("larger than the " + FittedJsonText::describeSize (kind.cap) + " the program can read")) << message;
    }
}
