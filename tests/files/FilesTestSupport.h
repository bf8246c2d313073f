#pragma once

#include "files/FilesListComponent.h"
#include "lookandfeel/MessageBoxes.h"
#include "TempFolder.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <deque>
#include <stdexcept>

/** Lets the pages' file jobs run and hands their results back (a box opened, fields filled, a list
    redrawn), until none is left. */
inline void finishFileJobs()
{
    EXPECT_TRUE (juce::SharedResourcePointer<BackgroundFileJobs>()->finishAll (patientWaitMs)) << "file jobs still running";
}

/** Clicks a button as the user does, lets the click's message be delivered and the file jobs it asked for
    finish. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    finishFileJobs();
}

/** The components of a row, scrolled into its viewport's view first as the user would; a row that still
    has none fails the test. */
inline FilesListComponent::RowComponents& shownRow (FilesListComponent& list, int row)
{
    if (auto* viewport = list.findParentComponentOfClass<juce::Viewport>())
        viewport->setViewPosition (0, (int) (100.0f * (float) row * (float) list.getWidth() / 912.0f));

    if (auto* components = list.getRowOnScreen (row))
        return *components;

    throw std::runtime_error ("row " + std::to_string (row) + " has no components on screen");
}

/** How many rows of the list have components on screen. */
inline int countRowsOnScreen (const FilesListComponent& list)
{
    int count = 0;

    for (int row = 0; row < list.files.size(); ++row)
        if (list.getRowOnScreen (row) != nullptr)
            ++count;

    return count;
}

/**
    Stands in for the user at every dialog of the dialog seam: records each box and answers it at once from
    the queued answers (first button when none is queued; text boxes keep their text, as their field holds it).
*/
struct DialogAnswerer
{
    struct Reply
    {
        bool first = true;
        juce::String text;
        bool keepText = true;
    };

    DialogAnswerer()
    {
        MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
        {
            boxes.push_back (box);
            const auto reply = next();

            if (answer != nullptr)
                answer (reply.first && box.buttons.size() > 1 ? 1 : 0);
        });

        MessageBoxes::setTextPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::TextAnswer answer)
        {
            boxes.push_back (box);
            const auto reply = next();

            // A text kept is handed back as the box's field holds it: a multi-line field takes each CR LF as LF.
            if (answer != nullptr)
                answer (reply.first ? 1 : 0, ! reply.keepText ? reply.text : box.multiLine ? box.text.replace ("\r\n", "\n") : box.text);
        });

        MessageBoxes::setFolderPresenter ([this] (const juce::String& title, const juce::File& start,
                                                 std::function<void (const juce::File&)> chosen)
        {
            MessageBoxes::Box box;
            box.title = title;
            box.text = start.getFullPathName();
            boxes.push_back (box);

            if (chosen != nullptr)
                chosen (folderToChoose);
        });
    }

    ~DialogAnswerer()
    {
        MessageBoxes::setPresenter ({});
        MessageBoxes::setTextPresenter ({});
        MessageBoxes::setFolderPresenter ({});
    }

    void answer (bool first)                        { replies.push_back ({ first, {}, true }); }
    void type (const juce::String& text)            { replies.push_back ({ true, text, false }); }
    void cancelText()                               { replies.push_back ({ false, {}, true }); }

    /** "title / message" of the box shown last; empty when none. */
    juce::String last() const
    {
        return boxes.empty() ? juce::String() : boxes.back().title + " / " + boxes.back().message;
    }

    std::vector<MessageBoxes::Box> boxes;
    std::deque<Reply> replies;
    juce::File folderToChoose;

private:
    Reply next()
    {
        if (replies.empty())
            return {};

        auto reply = replies.front();
        replies.pop_front();
        return reply;
    }
};
