/*
 * Runs the plug-in client program as a child process for tests and talks to it over two pipes:
 * command lines go to its standard input, and its standard output is read without blocking into
 * partialLine and split into lines. The waiting methods scan that line buffer and remove only the
 * lines they accept, so other lines stay for later calls. While waiting, readLines either runs the
 * JUCE message loop or sleeps, so messages in this process keep being dispatched;
 * commandHoldingMessages turns that off for one command. The destructor sends "quit" and kills the
 * child if it has not exited within two seconds.
 */
#include "PluginClientProcess.h"
#include "PumpUntil.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool pumpUntil (std::function<bool()> condition, int timeoutMs)
{
    return pumpMessagesUntil (condition, timeoutMs, 2);
}

PluginClientProcess::PluginClientProcess (bool writeOnly)
{
    int input[2], output[2];

    if (pipe (input) != 0 || pipe (output) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child gets the read end of one pipe as its input and the write end of the other as its
    // output; it closes the parent's ends, or its own copy of input[1] would keep it from ever
    // seeing end of file on its input.
    posix_spawn_file_actions_adddup2 (&actions, input[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
    posix_spawn_file_actions_addclose (&actions, input[1]);
    posix_spawn_file_actions_addclose (&actions, output[0]);

    char path[] = BRISVANE_PLUGIN_CLIENT_PATH;
    char writeOnlyFlag[] = "--write-only";
    // Without writeOnly the flag slot is the null pointer, which ends the argument list there.
    char* argv[] = { path, writeOnly ? writeOnlyFlag : nullptr, nullptr };

    // On failure pid stays -1, so the destructor and kill skip waiting for a child.
    if (posix_spawn (&pid, path, &actions, nullptr, argv, environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    close (input[0]);
    close (output[1]);
    toChild = input[1];
    fromChild = output[0];
    // Non-blocking, so the read loops in readLines and the destructor stop when no output is
    // waiting instead of hanging.
    fcntl (fromChild, F_SETFL, O_NONBLOCK);
    // Close-on-exec keeps other spawned children from holding these ends, which would keep this
    // child's input open after the close in the destructor.
    fcntl (toChild, F_SETFD, FD_CLOEXEC);
    fcntl (fromChild, F_SETFD, FD_CLOEXEC);
}

PluginClientProcess::~PluginClientProcess()
{
    if (pid > 0)
    {
        const char quit[] = "quit\n";
        [[maybe_unused]] const auto written = write (toChild, quit, sizeof (quit) - 1);

        const auto end = juce::Time::getMillisecondCounter() + 2000;
        int status = 0;

        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounter() > end)
            {
                kill();
                break;
            }

            // A child still printing what it received would block on a full output pipe and never read "quit".
            char buffer[4096];

            while (read (fromChild, buffer, sizeof (buffer)) > 0) {}

            juce::Thread::sleep (5);
        }
    }

    close (toChild);
    close (fromChild);
}

void PluginClientProcess::kill()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

bool PluginClientProcess::readLines (int timeoutMs)
{
    if (pumpsMessages)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (timeoutMs);
    else
        juce::Thread::sleep (timeoutMs);

    char buffer[4096];
    bool any = false;

    for (;;)
    {
        const auto n = read (fromChild, buffer, sizeof (buffer));

        if (n <= 0)
            break;

        partialLine += juce::String::fromUTF8 (buffer, (int) n);
        any = true;
    }

    // Only complete lines are moved to lines; a trailing fragment stays in partialLine until its
    // newline arrives.
    while (partialLine.containsChar ('\n'))
    {
        lines.add (partialLine.upToFirstOccurrenceOf ("\n", false, false));
        partialLine = partialLine.fromFirstOccurrenceOf ("\n", false, false);
    }

    return any;
}

juce::String PluginClientProcess::waitForLine (std::function<bool (const juce::String&)> accept, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        // The earliest accepted line is returned; unmatched lines such as "recv" output stay
        // buffered while waiting for "ok".
        for (int i = 0; i < lines.size(); ++i)
        {
            if (accept (lines[i]))
            {
                const auto line = lines[i];
                lines.remove (i);
                return line;
            }
        }

        // The deadline is checked after scanning, so a line already buffered is still returned
        // once time is up.
        if (juce::Time::getMillisecondCounter() > end)
            return {};

        readLines (2);
    }
}

bool PluginClientProcess::waitUntilConnected (int timeoutMs)
{
    const auto line = waitForLine ([] (const juce::String& l) { return l == "connected" || l == "unreachable"; }, timeoutMs);
    return line == "connected";
}

bool PluginClientProcess::command (const juce::String& line, int timeoutMs)
{
    const auto text = line + "\n";

    // A short write counts as failure, and then no answer is awaited.
    if (write (toChild, text.toRawUTF8(), text.getNumBytesAsUTF8()) != (ssize_t) text.getNumBytesAsUTF8())
        return false;

    return waitForLine ([] (const juce::String& l) { return l == "ok" || l == "fail"; }, timeoutMs) == "ok";
}

bool PluginClientProcess::commandHoldingMessages (const juce::String& line, int timeoutMs)
{
    pumpsMessages = false;
    const auto answered = command (line, timeoutMs);
    // Set back to true afterwards, whatever it was before.
    pumpsMessages = true;
    return answered;
}

juce::StringArray PluginClientProcess::collectMessagesUntil (const juce::String& prefix, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::StringArray collected;

    for (;;)
    {
        for (int i = 0; i < lines.size(); ++i)
        {
            if (! lines[i].startsWith ("recv "))
                continue;

            collected.add (lines[i]);
            // Every "recv" line up to the match is removed; on timeout they are dropped along with
            // the empty result.
            lines.remove (i--);

            if (describedMessage (collected[collected.size() - 1]).startsWith (prefix))
                return collected;
        }

        if (juce::Time::getMillisecondCounter() > end)
            return {};

        readLines (2);
    }
}

juce::String PluginClientProcess::waitForMessage (const juce::String& prefix, int timeoutMs)
{
    const auto collected = collectMessagesUntil (prefix, timeoutMs);
    return collected.isEmpty() ? juce::String() : collected[collected.size() - 1];
}

juce::String PluginClientProcess::describedMessage (const juce::String& recvLine)
{
    // Drops the first two words, for example "recv AB12 /x i:3" gives "/x i:3".
    return recvLine.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false);
}

juce::StringArray PluginClientProcess::takeMessages (int pumpMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) pumpMs;

    // Reads for the whole pumpMs even when messages arrive earlier.
    while (juce::Time::getMillisecondCounter() < end)
        readLines (2);

    juce::StringArray messages;

    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith ("recv "))
        {
            messages.add (lines[i]);
            lines.remove (i--);
        }
    }

    return messages;
}
