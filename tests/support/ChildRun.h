#pragma once

// Runs a command-line tool as a child process in a given folder, with its standard output and
// error kept apart (the output may be binary), and how it ended: an exit status or a signal.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace childrun
{
    struct Result
    {
        int status = -1;   // the exit status, or -1 when a signal ended it
        int signal = 0;    // the signal that ended it, or 0
        std::string out, err;
    };

    struct Child
    {
        pid_t pid = -1;
        int outPipe = -1, errPipe = -1;
    };

    // Starts TOOL ARGS... in folder; standard output and error go to pipes unless quiet, then to /dev/null.
    inline Child start (const std::string& tool, const std::vector<std::string>& args, const std::string& folder, bool quiet = false)
    {
        Child child;
        int out[2], err[2];
        if (pipe (out) != 0 || pipe (err) != 0)
            return child;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addchdir_np (&actions, folder.c_str());
        if (quiet)
        {
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        else
        {
            posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
            posix_spawn_file_actions_adddup2 (&actions, err[1], 2);
        }
        for (int fd : { out[0], out[1], err[0], err[1] })
            posix_spawn_file_actions_addclose (&actions, fd);

        std::vector<char*> argv { const_cast<char*> (tool.c_str()) };
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        if (posix_spawn (&child.pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            child.pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        close (out[1]);
        close (err[1]);
        child.outPipe = out[0];
        child.errPipe = err[0];
        return child;
    }

    // Waits for the child (killing it after the timeout), reading what it printed.
    inline Result finish (Child& child, std::chrono::seconds timeout = std::chrono::seconds (120))
    {
        Result result;
        if (child.pid < 0)
            return result;

        // Standard error holds a line or two; read it on the side so a large output cannot block.
        std::thread errors ([&]
        {
            char buffer[4096];
            for (ssize_t n; (n = read (child.errPipe, buffer, sizeof buffer)) > 0;)
                result.err.append (buffer, (size_t) n);
        });
        std::thread watchdog ([pid = child.pid, timeout]
        {
            const auto end = std::chrono::steady_clock::now() + timeout;
            while (std::chrono::steady_clock::now() < end)
            {
                siginfo_t info {};
                if (waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                    return;   // ended; reaped below
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
            kill (pid, SIGKILL);
        });

        char buffer[65536];
        for (ssize_t n; (n = read (child.outPipe, buffer, sizeof buffer)) > 0;)
            result.out.append (buffer, (size_t) n);
        errors.join();
        watchdog.join();
        close (child.outPipe);
        close (child.errPipe);

        int how = 0;
        waitpid (child.pid, &how, 0);
        if (WIFEXITED (how))
            result.status = WEXITSTATUS (how);
        else if (WIFSIGNALED (how))
            result.signal = WTERMSIG (how);
        return result;
    }

    inline Result run (const std::string& tool, const std::vector<std::string>& args, const std::string& folder)
    {
        auto child = start (tool, args, folder);
        return finish (child);
    }
}
