#include <gtest/gtest.h>

#include "ChildStartUp.h"
#include "FilesTestSupport.h"
#include "PumpUntil.h"
#include "RealSizedSnapshots.h"
#include "files/FileViewComponent.h"
#include "files/FilesListComponent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress
#undef SIZEOF
// JUCE's own X11 layer, for the program's own connection to the server.
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

void tolerateXErrorsLikeTheProgram();

// A box with a text field, opened as the pages open it, on the test's own X server; the keys come from the
// server itself (xdotool), to whichever window the server gives them, as a user's keys do.
namespace
{
    /** Waits on the event itself; the bound only ends a wait that would hang, so it is as patient as a
        child's start on two busy cores. */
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

        /** How many pixels of the screen area are not what the window, a top-level one, draws there now, drawn
            whole (every pixel, when the screen could not be read). A pixel counts as drawn when each of its
            colours is within a few steps of the drawing's: the renderer may cover a pixel at the edge of the
            area it is asked to redraw a fraction short. */
        int pixelsUnlike (juce::Component& window, juce::Rectangle<int> screenArea) const
        {
            const auto drawn = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            const juce::Image::BitmapData expected (drawn, juce::Image::BitmapData::readOnly);
            const auto origin = window.getLocalPoint (nullptr, screenArea.getPosition());

            // Read by a round trip to the server: whatever the program drew before it is on the screen read.
            auto* image = XGetImage (connection, DefaultRootWindow (connection), screenArea.getX(), screenArea.getY(),
                                     (unsigned int) screenArea.getWidth(), (unsigned int) screenArea.getHeight(), AllPlanes, ZPixmap);

            if (image == nullptr)
                return screenArea.getWidth() * screenArea.getHeight();

            int unlike = 0;

            for (int y = 0; y < screenArea.getHeight(); ++y)
            {
                for (int x = 0; x < screenArea.getWidth(); ++x)
                {
                    const auto shown = juce::Colour ((juce::uint32) XGetPixel (image, x, y) | 0xff000000u);
                    const auto meant = expected.getPixelColour (origin.x + x, origin.y + y);

                    if (std::abs (shown.getRed() - meant.getRed()) > 3 || std::abs (shown.getGreen() - meant.getGreen()) > 3
                          || std::abs (shown.getBlue() - meant.getBlue()) > 3)
                        ++unlike;
                }
            }

            XDestroyImage (image);
            return unlike;
        }

        ::Display* connection = XOpenDisplay (nullptr);
    };

    /** While it lives, the server's word that part of the window is to be drawn again (its expose events)
        never reaches the program. On a server without a window manager that word, sent as a box's window goes,
        is taken in by Xlib as JUCE waits for the window's end and stays in Xlib's queue, unseen by the message
        loop, until the user's next key or move of the mouse; whether some other wake of the loop reads it
        first is the machine's to decide. Without it, only what the program redraws of its own accord shows. */
    struct ExposuresUnheard
    {
        explicit ExposuresUnheard (juce::Component& window)
            : handle ((::Window) window.getPeer()->getNativeHandle())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, handle, &attributes);
            events = attributes.your_event_mask;
            XSelectInput (display, handle, events & ~ExposureMask);
            XSync (display, False);
        }

        ~ExposuresUnheard()
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSelectInput (display, handle, events);
            XSync (display, False);
        }

        ::Display* const display = juce::XWindowSystem::getInstance()->getDisplay();
        const ::Window handle;
        long events = 0;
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

TEST (BoxKeyboard, EveryWayABoxIsClosedLeavesTheScreenUnderItAsThePageDrawsIt)
{
    enum class Opened { editComments, message, oneLine, beforeDeletion };

    struct Case
    {
        const char* name;
        Opened box;
        /** The snapshot's comments; Edit Comments saves them with a key typed in front. */
        const char* note;
        /** The button clicked, or the key pressed when it is null. */
        const char* button;
        const char* key;
    };

    const Case cases[] = {
        { "Edit Comments on a note with CR LF, Save clicked",  Opened::editComments,   "Vocal up\r\ntwo dB", "Save",  nullptr },
        { "Edit Comments on a note with a lone CR, Return",    Opened::editComments,   "Vocal up\rtwo dB",   nullptr, "Return" },
        { "Edit Comments, Escape",                             Opened::editComments,   "Vocal up two dB",    nullptr, "Escape" },
        { "a message, OK clicked",                             Opened::message,        "Vocal up two dB",    "OK",    nullptr },
        { "a message, Return",                                 Opened::message,        "Vocal up two dB",    nullptr, "Return" },
        { "a slot's rename, Return",                           Opened::oneLine,        "Vocal up two dB",    nullptr, "Return" },
        { "the question before a deletion, Return",            Opened::beforeDeletion, "Vocal up two dB",    nullptr, "Return" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServerConnection display;
        ASSERT_NE (display.connection, nullptr);
        display.keysFollowThePointer();

        // The FILE page where the program shows it, with a project open, its recall list holding the snapshot:
        // a box stands over the list's row and the page around it.
        TempFolder temp;
        const auto project = temp.folder.getChildFile ("Song");
        ASSERT_TRUE (project.getChildFile ("recall").createDirectory());
        ASSERT_TRUE (project.getChildFile ("project.json").replaceWithText ("{}"));
        ASSERT_TRUE (RealSizedSnapshots().write (project.getChildFile ("recall"), "take", juce::String::fromUTF8 (c.note)).existsAsFile());

        FileViewComponent page;
        page.setBounds (448, 250, 1024, 680);
        page.systemType = 7;
        page.setProjectsFolder (temp.folder.getFullPathName());
        page.loadProject ("Song");
        finishFileJobs();
        ASSERT_EQ (page.recallList.files.size(), 1);

        MainWindow main (page, display, false);
        auto& window = main.window;
        const auto screen = window.getScreenBounds();
        ASSERT_TRUE (pumpUntil ([&] { return display.pixelsUnlike (window, screen) == 0; })) << "the page never showed";
        const ExposuresUnheard bareServer (window);

        switch (c.box)
        {
            case Opened::editComments:
                click (shownRow (page.recallList, 0).edit);
                break;

            case Opened::message:
                MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Failed to save notes to file.");
                break;

            case Opened::oneLine:
                MessageBoxes::showTextInput ("Rename Slot", "Enter a name for this slot:", "slotName", "Slot Name:", "Verse", {});
                break;

            case Opened::beforeDeletion:
                MessageBoxes::askBeforeUndoable (juce::MessageBoxIconType::QuestionIcon, "Delete", "Delete take?", "Delete", "Keep", {});
                break;
        }

        juce::Component::SafePointer<juce::Component> box (waitForBoxWithKeys (display));
        ASSERT_NE (box, nullptr);
        const auto covered = box->getScreenBounds();
        ASSERT_TRUE (screen.contains (covered));
        ASSERT_TRUE (pumpUntil ([&] { return display.pixelsUnlike (window, covered) > 0; })) << "the box never showed";

        const auto saved = c.box == Opened::editComments && juce::String (c.key) != "Escape";

        if (saved)
        {
            // Saved with a change: the note is written and its row drawn again.
            auto* field = fieldOf (*box);
            ASSERT_NE (field, nullptr);
            ASSERT_TRUE (typeOnDisplay ({ "type", "--delay", "1", "Z" }));
            ASSERT_TRUE (pumpUntil ([&] { return field->getText().startsWith ("Z"); })) << field->getText();
        }

        if (c.button != nullptr)
        {
            juce::Button* clicked = nullptr;

            for (auto* child : box->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == c.button)
                    clicked = button;

            ASSERT_NE (clicked, nullptr);
            const auto at = clicked->getScreenBounds().getCentre();
            ASSERT_TRUE (typeOnDisplay ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" }));
        }
        else
        {
            ASSERT_TRUE (typeOnDisplay ({ "key", c.key }));
        }

        ASSERT_TRUE (pumpUntil ([&] { return box == nullptr; })) << "the box is still open";
        finishFileJobs();

        if (saved)
            ASSERT_TRUE (pumpUntil ([&] { return shownRow (page.recallList, 0).lines[3].getText().startsWith ("ZVocal up"); }));

        // Nothing more from the user, no key, no move of the mouse: the screen where the box stood shows the
        // page again, as the page draws itself.
        int unlike = 0;
        EXPECT_TRUE (pumpUntil ([&] { unlike = display.pixelsUnlike (window, covered); return unlike == 0; }))
            << unlike << " pixels of the box's place still unlike the page";
    }
}
