#pragma once

// Runs a command-line tool as a child process in a given folder, with its standard output and
// error kept apart (the output may be binary), and how it ended: an exit status or a signal (on
// Windows, the whole 32-bit exit code, which is how a console's Ctrl+C ends a program too).

#ifdef _WIN32

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace childrun
{
    struct Result
    {
        int status = -1;   // the exit code as it was given (0xC000013A is -1073741510), or -1 when never started or killed after the timeout
        int signal = 0;    // always 0: Windows has no signals to end a process with
        std::string out, err;
    };

    struct Child
    {
        HANDLE process = nullptr;
        DWORD pid = 0;
        HANDLE outPipe = nullptr, errPipe = nullptr;
        std::string failure;   // why it did not start
    };

    inline std::wstring wide (const std::string& utf8)
    {
        if (utf8.empty())
            return {};
        std::wstring text ((size_t) MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), nullptr, 0), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), text.data(), (int) text.size());
        return text;
    }

    // One argument as the C library's start-up code splits a command line back into argv: in
    // quotes when it holds a space, a tab or a quote (or is empty), each quote escaped, and the
    // backslashes before a quote or the closing quote doubled.
    inline std::wstring quoted (const std::wstring& arg)
    {
        if (! arg.empty() && arg.find_first_of (L" \t\"") == std::wstring::npos)
            return arg;
        std::wstring text = L"\"";
        size_t backslashes = 0;
        for (const auto c : arg)
        {
            if (c == L'\\')
            {
                ++backslashes;
                continue;
            }
            text.append (c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            text += c;
        }
        text.append (2 * backslashes, L'\\');
        return text + L"\"";
    }

    // Starts TOOL ARGS... in folder; standard output and error go to pipes unless quiet, then to
    // NUL. With ownConsole the child has a console of its own, without a window, so that its
    // console's control events can be sent to it alone (interrupt below); otherwise it shares this
    // process's console, or where this one has none, has one without a window too (Windows
    // would open a window for it).
    inline Child start (const std::string& tool, const std::vector<std::string>& args, const std::string& folder,
                        bool quiet = false, bool ownConsole = false)
    {
        Child child;
        SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
        HANDLE outWrite = nullptr, errWrite = nullptr;
        if (! CreatePipe (&child.outPipe, &outWrite, &inherited, 0) || ! CreatePipe (&child.errPipe, &errWrite, &inherited, 0))
        {
            child.failure = "CreatePipe failed (error " + std::to_string (GetLastError()) + ")";
            return child;
        }
        SetHandleInformation (child.outPipe, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation (child.errPipe, HANDLE_FLAG_INHERIT, 0);
        const HANDLE nul = CreateFileW (L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                        OPEN_EXISTING, 0, nullptr);

        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul;
        startup.hStdOutput = quiet ? nul : outWrite;
        startup.hStdError = quiet ? nul : errWrite;

        std::wstring line = quoted (wide (tool));
        for (const auto& a : args)
            line += L" " + quoted (wide (a));

        PROCESS_INFORMATION info {};
        if (CreateProcessW (wide (tool).c_str(), line.data(), nullptr, nullptr, TRUE,
                            ownConsole || GetConsoleCP() == 0 ? CREATE_NO_WINDOW : 0,
                            nullptr, wide (folder).c_str(), &startup, &info))
        {
            CloseHandle (info.hThread);
            child.process = info.hProcess;
            child.pid = info.dwProcessId;
        }
        else
            child.failure = "CreateProcessW failed (error " + std::to_string (GetLastError()) + ")";
        CloseHandle (outWrite);
        CloseHandle (errWrite);
        CloseHandle (nul);
        return child;
    }

    inline void readAll (HANDLE pipe, std::string& into)
    {
        char buffer[65536];
        for (DWORD n = 0; ReadFile (pipe, buffer, sizeof buffer, &n, nullptr) && n > 0;)
            into.append (buffer, n);
    }

    // Waits for the child (ending it after the timeout), reading what it printed.
    inline Result finish (Child& child, std::chrono::seconds timeout = std::chrono::seconds (120))
    {
        Result result;
        if (child.process == nullptr)
        {
            result.err = child.failure;
            for (auto pipe : { child.outPipe, child.errPipe })
                if (pipe != nullptr)
                    CloseHandle (pipe);
            return result;
        }

        std::thread errors ([&] { readAll (child.errPipe, result.err); });
        bool killed = false;
        std::thread watchdog ([&]
        {
            if (WaitForSingleObject (child.process, (DWORD) std::chrono::milliseconds (timeout).count()) == WAIT_TIMEOUT)
            {
                killed = true;
                TerminateProcess (child.process, 1);
            }
        });
        readAll (child.outPipe, result.out);
        errors.join();
        watchdog.join();
        CloseHandle (child.outPipe);
        CloseHandle (child.errPipe);

        DWORD code = 0;
        if (! killed && GetExitCodeProcess (child.process, &code))
            result.status = (int) code;
        else if (! killed)
            result.err += "GetExitCodeProcess failed (error " + std::to_string (GetLastError()) + ")";
        CloseHandle (child.process);
        child = {};
        return result;
    }

    // The events interrupt sends reach this process too, while it is on the child's console: the
    // one sent is let go by, any other ends it as it would have.
    inline volatile LONG eventsToLetPass = 0;

    inline BOOL WINAPI letSentEventPass (DWORD event)
    {
        return (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && InterlockedDecrement (&eventsToLetPass) >= 0;
    }

    // Sends Ctrl+C or Ctrl+Break to a child started with a console of its own, as that console's
    // user does with the keyboard: to every program on it. This one joins it for the moment
    // (leaving its own, if it had one, and joining its parent's again afterwards; CTest reads the
    // tests' output through pipes, which stay). Empty when sent; otherwise what failed.
    inline std::string interrupt (const Child& child, DWORD event)
    {
        static const bool handling = SetConsoleCtrlHandler (letSentEventPass, TRUE) != 0;
        if (! handling)
            return "SetConsoleCtrlHandler failed (error " + std::to_string (GetLastError()) + ")";

        const bool hadConsole = GetConsoleCP() != 0;
        FreeConsole();
        if (! AttachConsole (child.pid))
            return "AttachConsole failed (error " + std::to_string (GetLastError()) + ")";
        InterlockedExchange (&eventsToLetPass, 1);
        const bool sent = GenerateConsoleCtrlEvent (event, 0) != 0;
        const auto error = GetLastError();
        FreeConsole();
        if (hadConsole)
            AttachConsole (ATTACH_PARENT_PROCESS);
        return sent ? std::string() : "GenerateConsoleCtrlEvent failed (error " + std::to_string (error) + ")";
    }

    inline Result run (const std::string& tool, const std::vector<std::string>& args, const std::string& folder)
    {
        auto child = start (tool, args, folder);
        return finish (child);
    }
}

#else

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

#endif

namespace childrun
{
    // What a tool printed as text, with the line ends of a Windows program's C library (\r\n)
    // as \n.
    inline std::string text (std::string printed)
    {
        for (size_t at; (at = printed.find ("\r\n")) != std::string::npos;)
            printed.erase (at, 1);
        return printed;
    }
}
