#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

#if defined (__SANITIZE_ADDRESS__)
 #define BRISVANE_TEST_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define BRISVANE_TEST_ADDRESS_SANITIZER 1
 #endif
#endif

/**
    Runs a test whose calls a fault could make hang for good (an open() of a FIFO, a read of a terminal) or
    eat memory without end (a read of /dev/zero) in a newly started copy of the test binary, so the test fails
    instead of hanging the run or taking the machine's memory with it.

    The copy is started afresh rather than forked: a fork copies only the calling thread, with every lock the
    process's other threads (JUCE's timer thread, a file reader) held at that instant still held and never
    given back, so a copy that touches them dies or waits for good whatever the code under test does.

    Begin such a test with BRISVANE_RUN_IN_FRESH_PROCESS(seconds): in the test run, that starts the copy on
    this one test and passes or fails with it; in the copy, the test goes on and makes its calls directly.
*/
namespace FreshTestProcess
{
    /** The environment variable that marks the copy and carries its time limit in seconds. */
    inline constexpr const char* variable = "BRISVANE_TEST_FRESH_PROCESS";

    /** True in a copy started by passesTheCurrentTest(). */
    inline bool isThisOne()
    {
        return std::getenv (variable) != nullptr;
    }

    /**
        Called first thing in the copy's main(): it is ended by SIGALRM after its time limit, and its address
        space is capped at what it maps now and one gigabyte more, so a read without end fails at once. The
        cap is left out under AddressSanitizer, which reserves far more address space than it uses.
    */
    inline void guardIfThisIsOne()
    {
        if (! isThisOne())
            return;

        ::alarm ((unsigned) std::max (1, std::atoi (std::getenv (variable))));

       #if ! defined (BRISVANE_TEST_ADDRESS_SANITIZER)
        unsigned long pages = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%lu", &pages) != 1)
                pages = 0;

            std::fclose (statm);
        }

        const auto cap = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
        const rlimit memory { cap, cap };
        ::setrlimit (RLIMIT_AS, &memory);
       #endif
    }

    /** The copy's exit code: success only when exactly the one test it was started for ran and passed. */
    inline int exitCode (int runResult)
    {
        if (! isThisOne())
            return runResult;

        const auto& unit = *::testing::UnitTest::GetInstance();
        return runResult == 0 && unit.test_to_run_count() == 1 && unit.successful_test_count() == 1 ? 0 : 1;
    }

    /**
        Starts a copy of this test binary on the current test alone and tells whether that test passed there
        within the given seconds. The copy gets this process's environment without gtest's own variables
        (shards, output files), which would make it run some other test or none.

        With a launcher, the copy is started through it: a command (such as unshare with a shell that prepares
        the copy's surroundings) that ends by running the program and arguments that follow it.
    */
    inline bool passesTheCurrentTest (int seconds, std::vector<std::string> launcher = {})
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();

        if (info == nullptr)
            return false;

        std::string program = "/proc/self/exe";

        // To a launcher, /proc/self/exe would name the launcher itself.
        if (! launcher.empty())
        {
            char path[4096] = {};
            const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);

            if (length <= 0)
                return false;

            program.assign (path, (size_t) length);
        }

        std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        std::string colour = "--gtest_color=no";

        std::vector<char*> argv;

        for (auto& word : launcher)
            argv.push_back (word.data());

        for (auto* word : { &program, &filter, &colour })
            argv.push_back (word->data());

        argv.push_back (nullptr);

        std::vector<std::string> variables;

        for (auto** v = environ; *v != nullptr; ++v)
            if (std::strncmp (*v, "GTEST_", 6) != 0 && std::strncmp (*v, variable, std::strlen (variable)) != 0)
                variables.emplace_back (*v);

        variables.push_back (std::string (variable) + "=" + std::to_string (seconds));

        std::vector<char*> envp;

        for (auto& v : variables)
            envp.push_back (v.data());

        envp.push_back (nullptr);

        pid_t child = 0;

        if (::posix_spawn (&child, argv.front(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return false;

        // The copy's own alarm ends it; this deadline only covers a copy that somehow outlives its alarm.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds + 10);
        int status = 0;

        for (;;)
        {
            const auto done = ::waitpid (child, &status, WNOHANG);

            if (done == child)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0;

            if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                return false;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
}

/** Runs the rest of the current test in a fresh copy of the test binary that is ended after the given seconds. */
#define BRISVANE_RUN_IN_FRESH_PROCESS(seconds)                                   \
    if (! FreshTestProcess::isThisOne())                                          \
    {                                                                             \
        EXPECT_TRUE (FreshTestProcess::passesTheCurrentTest (seconds))            \
            << "the test failed, hung or ran out of memory in its own process";   \
        return;                                                                   \
    }
