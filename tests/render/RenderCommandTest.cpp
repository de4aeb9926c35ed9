// halvorine-render and the other tools as a user runs them: bad invocations and damaged inputs
// refused with one line and nothing written, links and FIFOs at the output, standard output,
// interruption, the formats written, and --help / --version everywhere. On Windows too (under
// wine): what differs there (devices and pipes for FIFOs, a console's Ctrl+C for signals, files
// held open) is in RenderCommandWindowsTest.cpp.

#include "render/RenderCommand.h"

#include <cstring>
#include <iostream>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // A symbolic link at LINK to TARGET (relative to the link's folder), or false where none can
    // be made: wine's CreateSymbolicLinkW says it made one and makes nothing, and Windows itself
    // makes one only with a privilege or in developer mode.
    bool makeSymbolicLink (const juce::File& link, const char* target)
    {
       #ifdef _WIN32
        const auto made = CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(),
                                               juce::String (target).replaceCharacter ('/', '\\').toWideCharPointer(),
                                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        const auto attributes = GetFileAttributesW (link.getFullPathName().toWideCharPointer());
        return made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
       #else
        return symlink (target, link.getFullPathName().toRawUTF8()) == 0;
       #endif
    }

    bool makeHardLink (const juce::File& name, const juce::File& target)
    {
       #ifdef _WIN32
        return CreateHardLinkW (name.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), nullptr);
       #else
        return ::link (target.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0;
       #endif
    }

    constexpr const char* noLinksHere = "this Windows makes no symbolic links (wine's CreateSymbolicLinkW reports one made and makes "
                                        "nothing; Windows needs a privilege or developer mode)";
}

TEST_F (RenderCommand, refusesBadInvocationsAndInputsWithoutWritingAnything)
{
    const auto good = writeSound ("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    cutCopy (good, "header-only.wav", 44);
    cutCopy (good, "cut-short.wav", 44 + 4000);   // half of its samples
    cutCopy (writeSound ("noise.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, 40000), "cut.flac", 3000);
    file ("notes.wav").replaceWithText ("not audio");
    file ("empty.wav").create();
    const auto before = names();

    struct Case { std::vector<std::string> args; int status; const char* says; const char* mustNotExist; };
    std::vector<Case> cases = {
        { { "good.wav", "out.wav", "--tail", "1e15" }, 2, "from 0 to 3600", "out.wav" },
        { { "good.wav", "out.wav", "--tail", "3601" }, 2, "from 0 to 3600", "out.wav" },
        { { "good.wav", "out.wav", "--block", "0" }, 2, "1 to 65536", "out.wav" },
        { { "good.wav", "out.wav", "--loud" }, 2, "unknown option --loud", "out.wav" },
        { { "good.wav" }, 2, "expected IN and OUT", "out.wav" },
        { { "good.wav", "out.wav", "more.wav" }, 2, "expected IN and OUT", "more.wav" },
        { { "header-only.wav", "out.wav" }, 1, "cut short", "out.wav" },
        { { "cut-short.wav", "out.wav" }, 1, "cut short", "out.wav" },
        { { "notes.wav", "out.wav" }, 1, "not a supported audio file", "out.wav" },
        { { "empty.wav", "out.wav" }, 1, "not a supported audio file", "out.wav" },
        { { "missing.wav", "out.wav" }, 1, "cannot find missing.wav", "out.wav" },
        { { ".", "out.wav" }, 1, "folder", "out.wav" },
        { { "good.wav", "out.flc" }, 1, "unknown format \".flc\"", "out.flc" },
        { { "good.wav", "out" }, 1, "unknown format", "out" },
        { { "good.wav", "no/such/out.wav" }, 1, "no such folder", "no" },
        { { "good.wav", "out.wav", "--set", "volume=3" }, 1, "unknown parameter volume", "out.wav" },
        { { "good.wav", "out.wav", "--set", "master=loud" }, 1, "is not a number", "out.wav" },
        { { "good.wav", "out.wav", "--set", "master" }, 2, "ID=VALUE", "out.wav" },
        { { "good.wav", "out.wav", "--preset", "Nope" }, 2, "no such preset", "out.wav" },
       #ifdef _WIN32
        { { "good.wav", "no\\such\\out.wav" }, 1, "no such folder", "no" },   // Windows' own separator
       #endif
        { { "cut.flac", "out.wav" }, 1, "cannot be decoded", "out.wav" },
    };

    for (const auto& c : cases)
    {
        const auto r = render (c.args);
        SCOPED_TRACE (joined (c.args));
        EXPECT_EQ (r.status, c.status);
        expectOneLine (r, "halvorine-render", c.says);
        EXPECT_TRUE (r.out.empty());
        EXPECT_FALSE (file (c.mustNotExist).exists());
        EXPECT_EQ (names(), before) << "a file was left behind";
    }
}

// A factory preset renders as its values given one by one; --set applies after it. The list
// names every preset with all fourteen values.
TEST_F (RenderCommand, rendersFromAFactoryPresetAsFromItsValues)
{
    writeSound ("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto list = render ({ "--list-presets" });
    ASSERT_EQ (list.status, 0) << list.err;
    const auto lines = juce::StringArray::fromLines (juce::String (list.out).trim());
    ASSERT_EQ (lines.size(), 10);
    EXPECT_TRUE (lines[0].startsWith ("Default: input=0 master=0 bloom_level=60")) << lines[0];

    const auto line = lines[2];   // the third preset, given by its name
    const auto name = line.upToFirstOccurrenceOf (":", false, false);
    std::vector<std::string> byValues { "good.wav", "values.wav" };
    for (const auto& setting : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (": ", false, false), " ", ""))
    {
        byValues.push_back ("--set");
        byValues.push_back (setting.toStdString());
    }
    ASSERT_EQ (byValues.size(), 2u + 2u * 14u);

    ASSERT_EQ (render (byValues).status, 0);
    ASSERT_EQ (render ({ "good.wav", "preset.wav", "--preset", name.toStdString() }).status, 0);
    ASSERT_EQ (render ({ "good.wav", "default.wav" }).status, 0);
    EXPECT_EQ (bytesOf (file ("preset.wav")), bytesOf (file ("values.wav")));
    EXPECT_NE (bytesOf (file ("preset.wav")), bytesOf (file ("default.wav")));

    byValues[1] = "quieter-values.wav";
    byValues.insert (byValues.end(), { "--set", "master=-20" });
    ASSERT_EQ (render (byValues).status, 0);
    ASSERT_EQ (render ({ "good.wav", "quieter-preset.wav", "--preset", name.toStdString(), "--set", "master=-20" }).status, 0);
    EXPECT_EQ (bytesOf (file ("quieter-preset.wav")), bytesOf (file ("quieter-values.wav")));
}

TEST_F (RenderCommand, neverWritesOverItsInput)
{
    const auto input = writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto original = bytesOf (input);
    ASSERT_TRUE (makeHardLink (file ("hard.wav"), input));
    std::vector<const char*> outs { "in.wav", "./in.wav", "hard.wav" };
   #ifdef _WIN32
    // Windows' names for it too: its folder's other separator, and other letters' case (its file
    // systems, and wine's view of this one, tell no case apart).
    outs.insert (outs.end(), { ".\\in.wav", "IN.WAV" });
    if (makeSymbolicLink (file ("link.wav"), "in.wav"))
        outs.push_back ("link.wav");
    else
        std::cout << "[   NOTE   ] no symbolic link to the input is tried: " << noLinksHere << "\n";
   #else
    ASSERT_TRUE (makeSymbolicLink (file ("link.wav"), "in.wav"));
    outs.push_back ("link.wav");
   #endif

    for (const char* out : outs)
    {
        const auto r = render ({ "in.wav", out });
        EXPECT_EQ (r.status, 1) << out;
        expectOneLine (r, "halvorine-render", "is the input file");
        EXPECT_EQ (bytesOf (input), original) << out;
    }
}

TEST_F (RenderCommand, followsSymbolicLinksAndReplacesTheirTarget)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_TRUE (folder.getChildFile ("takes").createDirectory());
    file ("takes/old.wav").replaceWithText ("an older take");
   #ifdef _WIN32
    if (! makeSymbolicLink (file ("current.wav"), "takes/old.wav"))
        GTEST_SKIP() << noLinksHere;
   #else
    ASSERT_TRUE (makeSymbolicLink (file ("current.wav"), "takes/old.wav"));
   #endif
    ASSERT_TRUE (makeSymbolicLink (file ("dangling.wav"), "takes/new.wav"));

    for (const char* out : { "current.wav", "dangling.wav" })
    {
        const auto r = render ({ "in.wav", out });
        ASSERT_EQ (r.status, 0) << r.err;
        EXPECT_TRUE (file (out).isSymbolicLink()) << out << " is no longer a link";
    }
    EXPECT_EQ (soundAt (file ("takes/old.wav")).frames, 4000);
    EXPECT_EQ (soundAt (file ("takes/new.wav")).frames, 4000);
    EXPECT_EQ (file ("takes").findChildFiles (juce::File::findFiles, false, "*").size(), 2)
        << "a temporary file was left beside the target";
}

#ifndef _WIN32
TEST_F (RenderCommand, refusesAnOutputThatIsNotARegularFileWithoutOpeningIt)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ (mkfifo (file ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (file ("folder.wav").createDirectory());

    for (const char* out : { "pipe.wav", "folder.wav", "/dev/null" })
    {
        const auto r = render ({ "in.wav", out });   // opening the FIFO would block: the run would time out
        EXPECT_EQ (r.status, 1) << out;
        expectOneLine (r, "halvorine-render", "not a regular file");
    }
    struct stat info {};
    ASSERT_EQ (stat (file ("pipe.wav").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
#endif

TEST_F (RenderCommand, streamsTheSameWavToStandardOutput)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto streamed = render ({ "in.wav", "-", "--tail", "0.5" });
    ASSERT_EQ (streamed.status, 0) << streamed.err;
    ASSERT_EQ (render ({ "in.wav", "out.wav", "--tail", "0.5" }).status, 0);

    const auto written = bytesOf (file ("out.wav"));
    ASSERT_EQ (streamed.out.size(), written.getSize());
    EXPECT_EQ (std::memcmp (streamed.out.data(), written.getData(), written.getSize()), 0);
    // RIFF length + 8, and the data chunk's length: 4000 + 4000 frames of two floats.
    EXPECT_EQ (written.getSize(), 58u + 8000u * 8u);
}

#ifndef _WIN32
TEST_F (RenderCommand, anInterruptedRenderLeavesNoFileAndEndsByItsSignal)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    file ("out.wav").replaceWithText ("the previous render");

    for (int signal : { SIGINT, SIGTERM })
    {
        // An hour of tail: long enough to be caught in the middle.
        auto child = childrun::start (renderTool, { "in.wav", "out.wav", "--tail", "3600" },
                                      folder.getFullPathName().toStdString(), true);
        ASSERT_GT (child.pid, 0);

        ASSERT_TRUE (renderUnderWay ("out.wav"));
        kill (child.pid, signal);

        const auto r = childrun::finish (child);
        EXPECT_EQ (r.signal, signal) << "the render should end as the signal ends a process (status 128 + " << signal << ")";
        EXPECT_EQ (names(), juce::StringArray ({ "in.wav", "out.wav" }));
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "the previous render");
    }
}
#endif

TEST_F (RenderCommand, writesTheFormatItsExtensionNamesTheSameEveryTime)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 2205);

    struct Case { const char* name; int format; };
    const Case cases[] = { { "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
                           { "out.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
                           { "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
                           { "out.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
                           { "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 } };

    std::vector<juce::MemoryBlock> first;
    for (const auto& c : cases)
    {
        ASSERT_EQ (render ({ "in.wav", c.name, "--tail", "0.1" }).status, 0) << c.name;
        first.push_back (bytesOf (file (c.name)));

        const auto sound = soundAt (file (c.name));
        EXPECT_EQ (sound.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format) << c.name;
        EXPECT_EQ (sound.channels, 2);
        EXPECT_EQ (sound.rate, 22050);
        EXPECT_EQ (sound.frames, 2205 + 2205);
    }

    // A second later (a header holding the time of day would differ), the same bytes.
    std::this_thread::sleep_for (std::chrono::milliseconds (1100));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        ASSERT_EQ (render ({ "in.wav", cases[i].name, "--tail", "0.1" }).status, 0);
        EXPECT_EQ (bytesOf (file (cases[i].name)), first[i]) << cases[i].name << ": the same render gave other bytes";
    }
}

// sox is a Linux program: a Windows process under wine cannot start it, and the WAV's header is
// written by the same code on both (the Windows renderer's output is compared with the Linux one's
// to the byte by the render set).
#ifndef _WIN32
TEST_F (RenderCommand, soxReadsTheWavWithoutAWarning)
{
    writeSound ("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ (render ({ "in.wav", "out.wav" }).status, 0);

    const auto sox = childrun::run ("/usr/bin/sox", { "out.wav", "-n", "stat" }, folder.getFullPathName().toStdString());
    ASSERT_EQ (sox.status, 0) << sox.err;
    EXPECT_EQ (sox.err.find ("WARN"), std::string::npos) << sox.err;
    EXPECT_NE (sox.err.find ("Samples read:              8000"), std::string::npos) << sox.err;   // 4000 stereo frames
}
#endif

TEST (ToolCommandLines, everyToolHasHelpAndVersionAndRefusesUnknownOptions)
{
    const juce::TemporaryFile scratch;
    ASSERT_TRUE (scratch.getFile().createDirectory());
    const auto folder = scratch.getFile().getFullPathName().toStdString();

   #ifdef _WIN32
    // The host battery is not built for Windows.
    for (const std::string tool : { HALVORINE_RENDER_PATH, HALVORINE_SNAPSHOT_PATH, HALVORINE_STATE_PATH, HALVORINE_COMPARE_PATH })
    {
        auto name = tool.substr (tool.find_last_of ("/\\") + 1);
        name = name.substr (0, name.size() - 4);   // less ".exe"
   #else
    for (const std::string tool : { HALVORINE_RENDER_PATH, HALVORINE_SNAPSHOT_PATH, HALVORINE_STATE_PATH,
                                    HALVORINE_COMPARE_PATH, HALVORINE_VALIDATE_PATH })
    {
        const auto name = tool.substr (tool.find_last_of ('/') + 1);
   #endif
        SCOPED_TRACE (name);

        const auto help = childrun::run (tool, { "--help" }, folder);
        EXPECT_EQ (help.status, 0) << help.err;
        EXPECT_NE (help.out.find ("Usage: " + name), std::string::npos) << help.out;
        EXPECT_NE (help.out.find ("--version"), std::string::npos) << help.out;

        const auto version = childrun::run (tool, { "--version" }, folder);
        EXPECT_EQ (version.status, 0);
        EXPECT_EQ (childrun::text (version.out), name + " " + HALVORINE_VERSION + "\n");

        const auto unknown = childrun::run (tool, { "--frobnicate", "x.png" }, folder);
        EXPECT_EQ (unknown.status, 2);
        expectOneLine (unknown, name, "unknown option --frobnicate");

        EXPECT_EQ (scratch.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << "a file was written";
    }
}

// The manual page is made for Linux alone (help2man runs the Linux renderer).
#ifndef _WIN32
TEST (ToolCommandLines, theRenderersManualPageComesFromItsHelp)
{
    const auto page = juce::File (HALVORINE_RENDER_MANUAL).loadFileAsString();
    EXPECT_TRUE (page.contains (".TH HALVORINE-RENDER \"1\"")) << page;
    for (const char* option : { "\\-\\-set", "\\-\\-block", "\\-\\-seed", "\\-\\-tail", "\\-\\-list\\-params", "\\-\\-version" })
        EXPECT_TRUE (page.contains (option)) << option;
}
#endif

// halvorine-compare over a stretch: two sines alike for their first second, apart after it.
TEST_F (RenderCommand, compareMeasuresOnlyTheStretchAskedFor)
{
    const auto a = writeSound ("a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 16000);
    const auto b = writeSound ("b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 16000);
    {
        SF_INFO info {};
        SNDFILE* f = sf_open (b.getFullPathName().toRawUTF8(), SFM_RDWR, &info);
        ASSERT_NE (f, nullptr);
        std::vector<float> late (8000, 0.0f);   // the second second silent
        sf_seek (f, 8000, SEEK_SET);
        sf_writef_float (f, late.data(), 8000);
        sf_close (f);
    }
    const auto compare = [this] (std::vector<std::string> args)
    {
        args.insert (args.end(), { "a.wav", "b.wav" });
        return childrun::run (HALVORINE_COMPARE_PATH, args, folder.getFullPathName().toStdString());
    };

    struct Case { std::vector<std::string> span; bool alike; };
    for (const auto& c : { Case { { "--to", "1" }, true }, Case { { "--from", "0.5", "--to", "1" }, true },
                           Case { {}, false }, Case { { "--from", "1" }, false }, Case { { "--to", "1.01" }, false } })
    {
        const auto r = compare (c.span);
        SCOPED_TRACE (c.span.empty() ? "whole" : c.span[0] + " " + c.span[1]);
        EXPECT_EQ (r.status, 0) << r.err;
        EXPECT_EQ (r.out.find ("sdr inf dB") != std::string::npos, c.alike) << r.out;
    }

    const auto past = compare ({ "--from", "3" });
    EXPECT_EQ (past.status, 2);
    EXPECT_NE (past.err.find ("nothing to compare"), std::string::npos) << past.err;
}
