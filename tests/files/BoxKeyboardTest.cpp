#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "PumpUntil.h"
#include "RealSizedSnapshots.h"
#include "files/FileViewComponent.h"
#include "files/FilesListComponent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress

void tolerateXErrorsLikeTheProgram();

// A box with a text field, opened as the pages open it, on the test's own X server; the keys come from the
// server itself (xdotool), to whichever window the server gives them, as a user's keys do.
namespace
{
    bool pumpUntil (const std::function<bool()>& condition)
    {
        return pumpMessagesUntil (condition, patientWaitMs, 10);
    }

    /** Types on the display as a keyboard does: xdotool's keys reach the window that has the keyboard. */
    bool typeOnDisplay (const juce::StringArray& xdotoolArguments)
    {
        juce::ChildProcess xdotool;
        juce::StringArray command { "xdotool" };
        command.addArray (xdotoolArguments);

        return xdotool.start (command, 0) && xdotool.waitForProcessToFinish (patientWaitMs) && xdotool.getExitCode() == 0;
    }

    /** The test's own connection to the display: where the server sends the keys now. */
    struct ServerConnection
    {
        ServerConnection()   { tolerateXErrorsLikeTheProgram(); }
        ~ServerConnection()  { if (connection != nullptr) XCloseDisplay (connection); }

        /** True when the keys go to this window or one inside it. */
        bool keysGoTo (::Window window) const
        {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus (connection, &focus, &revert);

            for (; focus != 0 && focus != PointerRoot; )
            {
                if (focus == window)
                    return true;

                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;

                if (XQueryTree (connection, focus, &root, &parent, &children, &count) == 0)
                    return false;

                if (children != nullptr)
                    XFree (children);

                focus = parent == root ? 0 : parent;
            }

            return false;
        }

        /** Keys go wherever the pointer is, as on a server that has just started. */
        void keysFollowThePointer() const
        {
            XSetInputFocus (connection, PointerRoot, RevertToPointerRoot, CurrentTime);
            XSync (connection, False);
        }

        /** The colour the screen shows at the point, as 0xRRGGBB. */
        juce::uint32 colourAt (juce::Point<int> point) const
        {
            auto* image = XGetImage (connection, DefaultRootWindow (connection), point.x, point.y, 1, 1, AllPlanes, ZPixmap);

            if (image == nullptr)
                return 0;

            const auto pixel = (juce::uint32) XGetPixel (image, 0, 0) & 0xffffffu;
            XDestroyImage (image);
            return pixel;
        }

        ::Display* connection = XOpenDisplay (nullptr);
    };

    juce::AlertWindow* boxOnScreen()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** A real-sized snapshot, its comments "Vocal up two dB", in a folder ("recall" or "mix") of the project
        "Song", the projects folder a temporary one. */
    struct SnapshotInProject
    {
        explicit SnapshotInProject (const char* folderName)
        {
            const auto folder = temp.folder.getChildFile ("Song").getChildFile (folderName);

            if (folder.createDirectory())
                file = RealSizedSnapshots().write (folder, "take", "Vocal up two dB");
        }

        TempFolder temp;
        juce::File file;
    };

    /** The text field of the box on screen; null when it has none. */
    juce::TextEditor* fieldOf (juce::Component& box)
    {
        for (auto* child : box.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;

        return nullptr;
    }

    /** Waits as the user does before typing: until the box is there to see, once the server has mapped its
        window and, after that, told the program so, and the server sends the keys to it. */
    juce::Component* waitForBoxWithKeys (const ServerConnection& display)
    {
        if (! pumpUntil ([] { return boxOnScreen() != nullptr && boxOnScreen()->getPeer() != nullptr; }))
            return nullptr;

        auto* box = boxOnScreen();
        const auto handle = (::Window) box->getPeer()->getNativeHandle();
        pumpUntil ([&] { return display.keysGoTo (handle); });
        return box;
    }

    /** The program's main window as a window manager leaves it: on screen, with the keyboard. Without one,
        it is on screen and the keys go where the server sends them. It fills the screen with its colour
        wherever its content leaves room, boxes standing over it. */
    struct MainWindow
    {
        MainWindow (juce::Component& content, const ServerConnection& display, bool withKeyboard = true)
        {
            window.setBounds (0, 0, 1920, 1080);
            window.addAndMakeVisible (content);
            window.addToDesktop (0);
            window.setVisible (true);
            window.toFront (withKeyboard);
            const auto handle = (::Window) window.getPeer()->getNativeHandle();

            if (withKeyboard)
                pumpUntil ([&] { window.grabKeyboardFocus(); return display.keysGoTo (handle); });
        }

        ~MainWindow()   { window.removeFromDesktop(); }

        struct Backdrop  : public juce::Component
        {
            Backdrop()                                { setOpaque (true); }
            void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour (0xff000000 | colour)); }
        };

        static constexpr juce::uint32 colour = 0x3070b0;
        Backdrop window;
    };
}

TEST (BoxKeyboard, AKeyTypedAsSoonAsABoxWithAFieldIsOnScreenLandsInItsField)
{
    struct Case
    {
        const char* name;
        /** The main window holds the keyboard when the box opens, as under a window manager. */
        bool underWindowManager;
        /** The Edit Comments box of a recall snapshot; otherwise a one-line box, as a slot's rename opens. */
        bool editComments;
    };

    const Case cases[] = {
        { "Edit Comments on a bare server",          false, true },
        { "Edit Comments under a window manager",    true,  true },
        { "a one-line box on a bare server",         false, false },
        { "a one-line box under a window manager",   true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServerConnection display;
        ASSERT_NE (display.connection, nullptr);
        display.keysFollowThePointer();

        const SnapshotInProject snapshot ("recall");
        const auto& file = snapshot.file;
        ASSERT_TRUE (file.existsAsFile());

        FilesListComponent list;
        list.setSize (450, 100);
        list.files.add (file);
        std::unique_ptr<MainWindow> main;

        if (c.underWindowManager)
            main = std::make_unique<MainWindow> (list, display);

        juce::String confirmed;

        if (c.editComments)
        {
            list.editRow (0);
            finishFileJobs();
        }
        else
        {
            MessageBoxes::showTextInput ("Rename Slot", "Enter a name for this slot:", "slotName", "Slot Name:", "Verse",
                                         [&confirmed] (const juce::String& name) { confirmed = name; });
        }

        juce::Component::SafePointer<juce::Component> box (waitForBoxWithKeys (display));
        ASSERT_NE (box, nullptr);
        auto* field = fieldOf (*box);
        ASSERT_NE (field, nullptr);
        const auto handle = (::Window) box->getPeer()->getNativeHandle();

        ASSERT_TRUE (typeOnDisplay ({ "type", "--delay", "1", "Z" }));
        auto expected = c.editComments ? juce::String ("ZVocal up two dB") : juce::String ("Z");
        EXPECT_TRUE (pumpUntil ([&] { return field->getText() == expected; })) << field->getText();

        // A warning over the box (one the field gives when a paste does not fit), answered with Return: the
        // keys go to the field again, not to the box's Save button.
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Too long", "The comments hold at most 20,000 characters.");
        ASSERT_TRUE (pumpUntil ([&] { return boxOnScreen() != nullptr && boxOnScreen() != box.getComponent()
                                             && display.keysGoTo ((::Window) boxOnScreen()->getPeer()->getNativeHandle()); }));
        ASSERT_TRUE (typeOnDisplay ({ "key", "Return" }));
        ASSERT_TRUE (pumpUntil ([&] { return boxOnScreen() == box.getComponent(); }));
        pumpUntil ([&] { return display.keysGoTo (handle); });

        // A one-line field takes the keyboard with its text selected, as JUCE's boxes give it.
        ASSERT_TRUE (typeOnDisplay ({ "type", "--delay", "1", "Y" }));
        expected = c.editComments ? juce::String ("ZYVocal up two dB") : juce::String ("Y");
        EXPECT_TRUE (pumpUntil ([&] { return field->getText() == expected; })) << field->getText();

        // Return saves what was typed, and the box goes.
        ASSERT_TRUE (typeOnDisplay ({ "key", "Return" }));
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr; }));

        if (c.editComments)
        {
            finishFileJobs();
            EXPECT_EQ (RecallSnapshotFile::textOf (RecallSnapshotFile::load (file).value_or (juce::var()), "comments"), expected);
        }
        else
        {
            EXPECT_EQ (confirmed, expected);
        }

        if (box != nullptr)
            box->exitModalState (0);

        pumpUntil ([&] { return box == nullptr; });
    }
}

TEST (BoxKeyboard, OneEscapeCancelsABoxWithAField)
{
    /** How long a hand holds a key down. */
    static constexpr int keyHeldMs = 150;

    enum class Opened { editComments, editSceneNotes, newProject };

    struct Case
    {
        const char* name;
        Opened box;
        /** The main window holds the keyboard when the box opens, as under a window manager. */
        bool underWindowManager;
    };

    const Case cases[] = {
        { "Edit Comments on a bare server",            Opened::editComments,   false },
        { "Edit Comments under a window manager",      Opened::editComments,   true },
        { "Edit Scene Notes on a bare server",         Opened::editSceneNotes, false },
        { "Edit Scene Notes under a window manager",   Opened::editSceneNotes, true },
        { "NEW PROJECT on a bare server",              Opened::newProject,     false },
        { "NEW PROJECT under a window manager",        Opened::newProject,     true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServerConnection display;
        ASSERT_NE (display.connection, nullptr);
        display.keysFollowThePointer();

        const auto mixNotes = c.box == Opened::editSceneNotes;
        const SnapshotInProject snapshot (mixNotes ? "mix" : "recall");
        const auto& file = snapshot.file;
        ASSERT_TRUE (file.existsAsFile());
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));

        FileViewComponent page;
        page.setSize (900, 600);
        page.projectsFolder = snapshot.temp.folder;
        FilesListComponent list;
        list.setSize (450, 100);
        list.isMixList = mixNotes;
        list.files.add (file);
        MainWindow main (c.box == Opened::newProject ? static_cast<juce::Component&> (page) : list, display, c.underWindowManager);

        if (c.box == Opened::newProject)
        {
            page.createProject();
        }
        else
        {
            list.editRow (0);
            finishFileJobs();
        }

        juce::Component::SafePointer<juce::Component> box (waitForBoxWithKeys (display));
        ASSERT_NE (box, nullptr);
        ASSERT_NE (fieldOf (*box), nullptr);
        // The box's window shows what lay under it until the program has painted it after the server's expose.
        const auto middle = box->getScreenBounds().getCentre();
        ASSERT_TRUE (pumpUntil ([&] { return display.colourAt (middle) != MainWindow::colour; }))
            << "the box never showed on screen";

        // One Escape, held down for a moment as a hand holds a key while the program runs on, and nothing more
        // from the user: the box goes, from the screen too, with no later key or move of the mouse to wake
        // the program.
        ASSERT_TRUE (typeOnDisplay ({ "keydown", "Escape" }));
        pumpMessagesUntil ([] { return false; }, keyHeldMs, 10);
        ASSERT_TRUE (typeOnDisplay ({ "keyup", "Escape" }));
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr; })) << "the box is still open after one Escape";
        EXPECT_TRUE (pumpUntil ([&] { return display.colourAt (middle) == MainWindow::colour; }))
            << "the box is still on screen after one Escape";

        // Cancelled, not saved: the file is as it was, and no project was made.
        finishFileJobs();
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        EXPECT_EQ (snapshot.temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        if (box != nullptr)
            box->exitModalState (0);

        pumpUntil ([&] { return box == nullptr; });
    }
}
