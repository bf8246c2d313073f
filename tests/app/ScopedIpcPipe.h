#pragma once

#include <gtest/gtest.h>
#include "link/SimplifiedIPCServer.h"

#include <cstdlib>
#include <unistd.h>

/**
    A plug-in pipe of the running test's own: while this lives BRISVANE_IPC_PIPE names it (the prefix, the
    process and the test), and afterwards the FIFOs a server made for it are removed. Tests running side by
    side, and a real BRISVANE on the machine, never share a pipe with it.
*/
struct ScopedIpcPipe
{
    explicit ScopedIpcPipe (const juce::String& prefix)
        : name (prefix + "_" + juce::String ((int) getpid()) + "_"
                + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name())
                      .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
    {
        setenv ("BRISVANE_IPC_PIPE", name.toRawUTF8(), 1);
    }

    ~ScopedIpcPipe()
    {
        const auto path = SimplifiedIPCServer::getPipePath();
        unsetenv ("BRISVANE_IPC_PIPE");
        unlink ((path + "_in").toRawUTF8());
        unlink ((path + "_out").toRawUTF8());
    }

    const juce::String name;
};
