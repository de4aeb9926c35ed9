// halvorine-render on Windows where Windows has its own kinds of files and its own ways to end a
// program: devices and named pipes at the output (Linux's FIFOs and /dev/null), a console's
// Ctrl+C and Ctrl+Break (Linux's signals), files another program holds open and read-only files.

#include "render/RenderCommand.h"

#include <memory>
#include <windows.h>

namespace
{
    // A file held open by this process as another program would hold it, for as long as it lives.
    struct HeldOpen
    {
        HANDLE handle;
        HeldOpen (const juce::File& file, DWORD access, DWORD sharing)
            : handle (CreateFileW (file.getFullPathName().toWideCharPointer(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
        ~HeldOpen() { if (handle != INVALID_HANDLE_VALUE) CloseHandle (handle); }
    };

    // A render under way, then Ctrl+C or Ctrl+Break on its console.
    class RenderCommandOnAConsole : public RenderCommand
    {
    protected:
        // Empty when done; otherwise why the event could not be sent.
        std::string interruptAndCheck (DWORD event)
        {
            writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            file ("out.wav").replaceWithText ("the previous render");

            // An hour of tail: long enough to be caught in the middle.
            auto child = childrun::start (renderTool, { "in.wav", "out.wav", "--tail", "3600" },
                                          folder.getFullPathName().toStdString(), true, true);
            EXPECT_NE (child.process, nullptr);
            if (child.process == nullptr)
                return {};
            EXPECT_TRUE (renderUnderWay ("out.wav"));

            if (const auto failed = childrun::interrupt (child, event); ! failed.empty())
            {
                TerminateProcess (child.process, 1);
                childrun::finish (child);
                return failed;
            }

            const auto r = childrun::finish (child);
            EXPECT_EQ ((DWORD) r.status, (DWORD) STATUS_CONTROL_C_EXIT)
                << "the render should end as Ctrl+C ends a program on Windows (0xC000013A), not " << r.status;
            EXPECT_EQ (names(), juce::StringArray ({ "in.wav", "out.wav" })) << "a file was left behind";
            EXPECT_EQ (file ("out.wav").loadFileAsString(), "the previous render");
            return {};
        }
    };
}

// Windows' own kinds of file that are not regular files: a folder, its devices (reserved names in
// any folder and with any extension: NUL is Linux's /dev/null) and a named pipe, which a program
// opening it would connect to, and write into until the render ended.
TEST_F (RenderCommand, refusesAnOutputThatIsNotARegularFileWithoutOpeningIt)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    const auto pipeName = "\\\\.\\pipe\\halvorine-render-test-" + std::to_string (GetCurrentProcessId()) + ".wav";
    const HANDLE pipe = CreateNamedPipeA (pipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                          1, 0, 1 << 16, 0, nullptr);
    ASSERT_NE (pipe, INVALID_HANDLE_VALUE);
    OVERLAPPED connection {};
    connection.hEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE (ConnectNamedPipe (pipe, &connection));
    ASSERT_EQ (GetLastError(), (DWORD) ERROR_IO_PENDING) << "the pipe should wait for a program to open it";
    const auto before = names();

    for (const std::string& out : { std::string ("folder.wav"), std::string ("NUL"), std::string ("NUL.wav"), std::string ("nul.aiff"),
                                    std::string ("CON.wav"), std::string ("COM1.wav"), std::string ("folder.wav\\LPT1.wav"),
                                    std::string ("\\\\.\\NUL"), pipeName })
    {
        const auto r = render ({ "in.wav", out });
        SCOPED_TRACE (out);
        EXPECT_EQ (r.status, 1);
        expectOneLine (r, "halvorine-render", "not a regular file");
        EXPECT_EQ (names(), before) << "a file was left behind";
    }
    EXPECT_EQ (WaitForSingleObject (connection.hEvent, 0), (DWORD) WAIT_TIMEOUT) << "the renderer opened the pipe";
    CancelIo (pipe);
    CloseHandle (connection.hEvent);
    CloseHandle (pipe);
}

// Ctrl+C in a console, as a user stops a render: the unfinished file goes and the renderer ends
// with the code Windows gives a program that Ctrl+C ends. Windows has no SIGTERM to send; ending
// a process from outside (TerminateProcess) cannot be caught by any program, so it shows nothing.
TEST_F (RenderCommandOnAConsole, anInterruptedRenderLeavesNoFileAndEndsAsCtrlCEndsAProgram)
{
    EXPECT_EQ (interruptAndCheck (CTRL_C_EVENT), "");
}

// Ctrl+Break, which a console sends as Ctrl+C and which no program can turn off, the same way.
TEST_F (RenderCommandOnAConsole, aRenderInterruptedByCtrlBreakLeavesNoFile)
{
    const auto failed = interruptAndCheck (CTRL_BREAK_EVENT);
    if (! failed.empty())
        GTEST_SKIP() << "Ctrl+Break cannot be sent here: " << failed << "; wine 8 sends Ctrl+C alone";
}

// What Windows keeps a program from writing: a file another program holds open without letting
// others write to it or replace it, an input another holds open letting no one read it, and a
// read-only file. Each is refused or fails with one line, and leaves everything as it was.
// (Windows has no read-only folder: the attribute on a folder keeps nothing from being made in it,
// and what does, a folder's permissions, wine does not enforce.)
TEST_F (RenderCommand, refusesOrFailsCleanlyOnWhatWindowsKeepsFromBeingWritten)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    file ("out.wav").replaceWithText ("the previous render");
    file ("read-only.wav").replaceWithText ("a file kept as it is");
    ASSERT_TRUE (SetFileAttributesW (file ("read-only.wav").getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_READONLY));
    const auto before = names();

    struct Case { const char* held; DWORD sharing; std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        { "out.wav", FILE_SHARE_READ, { "in.wav", "out.wav" }, "cannot write out.wav" },
        { "out.wav", FILE_SHARE_READ | FILE_SHARE_WRITE, { "in.wav", "out.wav" }, "cannot write out.wav" },
        { "in.wav", 0, { "in.wav", "new.wav" }, "cannot read in.wav" },
        { nullptr, 0, { "in.wav", "read-only.wav" }, "the file is read-only" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.args) + (c.held != nullptr ? ", " + std::string (c.held) + " held open" : std::string()));
        const auto contents = c.held != nullptr ? bytesOf (file (c.held)) : juce::MemoryBlock();
        std::unique_ptr<HeldOpen> held;
        if (c.held != nullptr)
        {
            held = std::make_unique<HeldOpen> (file (c.held), GENERIC_READ, c.sharing);
            ASSERT_NE (held->handle, INVALID_HANDLE_VALUE);
        }
        const auto r = render (c.args);
        held.reset();
        EXPECT_EQ (r.status, 1);
        expectOneLine (r, "halvorine-render", c.says);
        EXPECT_TRUE (r.out.empty());
        EXPECT_EQ (names(), before) << "a file was left behind";
        if (c.held != nullptr)
        {
            EXPECT_EQ (bytesOf (file (c.held)), contents);
        }
    }
    EXPECT_EQ (file ("read-only.wav").loadFileAsString(), "a file kept as it is");
    SetFileAttributesW (file ("read-only.wav").getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
}
