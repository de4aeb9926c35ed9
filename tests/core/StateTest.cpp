// Saved state: the blob's layout, the round trip, and every malformed blob left alone.

#include "core/Halvorine.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <chrono>
#include <thread>

namespace
{
    // Reads the parameters in plain units, not normalised to 0..1, and in the order of
    // params::ids, so the result can be indexed with the params constants.
    std::array<float, params::count> values (Halvorine& p)
    {
        std::array<float, params::count> v;
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = p.apvts.getRawParameterValue (params::ids[i])->load();
        return v;
    }

    juce::MemoryBlock save (Halvorine& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Builds the envelope by hand: four bytes of magic, four of length, the text, and a closing
    // zero that the length leaves out. writeInt puts the low byte first, so the magic reads "VC2!"
    // in memory. The last two arguments let a test falsify the length or the magic and leave the
    // rest intact.
    juce::MemoryBlock blob (const juce::String& xml, std::optional<int> lengthField = {}, juce::uint32 magic = 0x21324356)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        out.writeInt (lengthField.value_or ((int) xml.getNumBytesAsUTF8()));
        out << xml;
        out.writeByte (0);
        // The stream lets the block grow beyond what is written; flush trims it to size, and that
        // has to happen before the block is returned, because the tests rely on getSize.
        out.flush();
        return block;
    }

    // The envelope around bytes that need not be UTF-8.
    juce::MemoryBlock rawBlob (const std::string& bytes)
    {
        // Takes a std::string because its bytes are written as they are, with no text class to
        // interpret them on the way.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) bytes.size());
        out.write (bytes.data(), bytes.size());
        out.writeByte (0);
        out.flush();
        return block;
    }

    void restore (Halvorine& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // A non-default setting of every parameter.
    void customise (Halvorine& p)
    {
        // In the order of params::ids. An initialiser left out here would silently become 0, so a
        // new parameter needs its own value. None of these is -20, which lets the tests below use
        // a master of -20 as the sign that a state was applied.
        const std::array<float, params::count> custom { -12.3f, 6.5f, 10, 20, 30, 40, 50, 1, 2, 3, 4, 1, 5, 4 };
        for (size_t i = 0; i < custom.size(); ++i)
            setParameter (p, params::ids[i], custom[i]);
    }

    // A space, not a line break, follows the declaration, as in the text the plugin writes.
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
}

TEST (State, freshInstanceRoundTripsToDefaults)
{
    Halvorine a, b;
    // Moved off the defaults first, so the values can match only if restoring really sets every
    // one of them.
    customise (b);
    restore (b, save (a));
    EXPECT_EQ (values (b), values (a));
}

TEST (State, customisedInstanceRoundTripsToIdenticalValuesAndBytes)
{
    Halvorine a, b;
    customise (a);
    const auto saved = save (a);
    restore (b, saved);
    EXPECT_EQ (values (b), values (a));
    // Equal bytes say more than equal values: the restored tree must also write the same children,
    // in the same order and with the same number format.
    EXPECT_EQ (save (b), saved);
}

// The program chosen last is saved; restoring chooses it again without applying its values:
// the state's own values stand.
TEST (State, theProgramIsRestoredWithoutItsValues)
{
    Halvorine a, b;
    a.setCurrentProgram (3);
    // Changes the values after the program was chosen, so preset 3 and the saved state disagree.
    // Had restoring applied the program's values last, b would hold the preset's values instead of
    // a's.
    customise (a);
    restore (b, save (a));
    EXPECT_EQ (b.getCurrentProgram(), 3);
    EXPECT_EQ (values (b), values (a));
}

// A state without a program (saved before programs were) or with one that names no factory
// preset: its values are restored, the program chosen stays.
TEST (State, aMissingOrDamagedProgramKeepsTheProgramChosen)
{
    // Several of these would give 3 to a lenient reader: "3.5", "3e0", " 3" and "0x3", and
    // 4294967299, which is 2^32 + 3 and wraps to 3 in 32 bits. "10" is one past the last preset.
    // Starting from program 5 makes such a misreading visible.
    for (const char* program : std::initializer_list<const char*> { nullptr, "", "-1", "10", "3.5", "3e0", " 3", "abc", "4294967299", "0x3" })
    {
        SCOPED_TRACE (program == nullptr ? "none" : program);
        Halvorine p;
        p.setCurrentProgram (5);
        const juce::String attribute = program == nullptr ? "" : " program=\"" + juce::String (program) + "\"";
        // The master value in the same state shows that a refused program does not cause the rest
        // to be refused.
        restore (p, blob (header + "<PARAMS" + attribute + "><PARAM id=\"master\" value=\"-20\"/></PARAMS>"));
        EXPECT_EQ (p.getCurrentProgram(), 5);
        EXPECT_EQ (p.apvts.getRawParameterValue ("master")->load(), -20.0f);
        EXPECT_FALSE (p.apvts.state.hasProperty ("program"));   // never carried into the live tree
    }
}

TEST (State, blobIsTheBinaryXmlEnvelopeOnOneLine)
{
    Halvorine p;
    const auto block = save (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // The envelope alone takes 9 bytes, 8 in front and the closing zero. An ASSERT, because the
    // lines below index into the block and subtract 9 from its size.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    // Put together from single bytes, so the test does not depend on the machine's byte order: 2C
    // 01 00 00 is 44 + 256 = 300. Each byte is widened to unsigned before its shift, because a
    // high byte shifted by 24 would not fit a signed int.
    const auto length = (juce::uint32) bytes[4] | (juce::uint32) bytes[5] << 8 | (juce::uint32) bytes[6] << 16 | (juce::uint32) bytes[7] << 24;
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith (header + "<PARAMS program=\"0\">")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"input\" value=\"0.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"bloom_level\" value=\"60.0\"/>")) << text;
    // The first parameter element must have its id as the first attribute. The space after PARAM
    // keeps the root element, PARAMS, from matching.
    EXPECT_EQ (text.indexOf ("<PARAM "), text.indexOf ("<PARAM id="));
}

TEST (State, malformedBlobsChangeNothing)
{
    // A state that would be accepted and would move the master to -20. The envelope cases below
    // spoil one thing about it, so a reader that misses the fault gives itself away by the changed
    // value.
    const juce::String good = header + "<PARAMS><PARAM id=\"master\" value=\"-20\"/></PARAMS>";
    auto wrongMagic = blob (good, {}, 0x21324357);
    auto eightBytes = blob (good);
    // Leaves the magic and the length but no text at all, the boundary for a check on the smallest
    // size.
    eightBytes.setSize (8);
    auto negative = blob (good, -5);

    struct Case { const char* what; juce::MemoryBlock block; };
    const std::vector<Case> cases {
        { "empty", {} },
        { "exactly 8 bytes", eightBytes },
        { "wrong magic", wrongMagic },
        { "zero length", blob (good, 0) },
        { "negative length", negative },
        { "unparsable text", blob ("<PARAMS><PARAM id=\"master\" value=") },
        { "not xml", blob ("hello") },
        { "other root", blob (header + "<SETTINGS><PARAM id=\"master\" value=\"-20\"/></SETTINGS>") },
        // Not UTF-8: a stray byte, and a multi-byte sequence cut off by the end of the text
        // (decoding it would read past the end).
        { "a byte that is not UTF-8", rawBlob ("<PARAMS><PARAM id=\"master\" value=\"-20\"/><PARAM id=\"x\xff\" value=\"1\"/></PARAMS>") },
        { "a cut-off UTF-8 sequence", rawBlob ("<PARAMS><PARAM id=\"master\" value=\"-20\"/></PARAMS>\xf0") },
    };

    for (const auto& c : cases)
    {
        Halvorine p;
        customise (p);
        const auto before = values (p);
        // The saved bytes are compared as well, because a refused blob could still have changed
        // what no parameter shows, such as the chosen program or a child kept in the tree.
        const auto bytesBefore = save (p);
        restore (p, c.block);
        EXPECT_EQ (values (p), before) << c.what;
        EXPECT_EQ (save (p), bytesBefore) << c.what;
    }

    Halvorine p;
    customise (p);
    const auto before = values (p);
    // A null pointer with a positive size, which a check on the size alone would let through.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (values (p), before);
}

TEST (State, partialAndOddChildrenAreAppliedOneByOne)
{
    struct Case { const char* what; const char* children; const char* id; float expected; };
    for (auto c : { Case { "only master",        "<PARAM id=\"master\" value=\"-20\"/>", "master", -20 },
                    Case { "no value: default",  "<PARAM id=\"input\"/>", "input", 0 },
                    Case { "clamped level",      "<PARAM id=\"bloom_level\" value=\"500\"/>", "bloom_level", 100 },
                    Case { "clamped choice",     "<PARAM id=\"ghost_mode\" value=\"7\"/>", "ghost_mode", 5 },
                    Case { "snapped level",      "<PARAM id=\"drone_level\" value=\"12.34\"/>", "drone_level", 12.3f } })
    {
        Halvorine p;
        customise (p);
        // Starts from the customised values and replaces just the one the case names, so the
        // comparison also proves that parameters absent from the state keep their settings. A
        // child that is present but has no value is different: its parameter goes to the default.
        auto expected = values (p);
        for (size_t i = 0; i < expected.size(); ++i)
            if (juce::String (params::ids[i]) == c.id)
                expected[i] = c.expected;

        restore (p, blob (header + "<PARAMS>" + c.children + "</PARAMS>"));
        const auto after = values (p);
        // The tolerance allows for float rounding on the parameter's grid, as when 12.34 snaps to
        // 12.3.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR (after[i], expected[i], 1e-4) << c.what << ": " << params::ids[i];
    }
}

// What a damaged state restores is what a state saved afterwards says: a value outside its
// range, one with text after the number, a value or an id given twice (the state reads the
// first and would write the last) are saved as the values the parameters took.
TEST (State, aStateSavedAfterADamagedOneSaysWhatTheParametersHold)
{
    // In the last case only the first id of the child counts, so it belongs to an unknown
    // parameter and ghost_mode keeps its default of 0.
    struct Case { const char* what; const char* child; const char* id; float expected; };
    for (auto c : { Case { "a choice below its range", "<PARAM id=\"drone_mode\" value=\"-7\"/>", "drone_mode", 0 },
                    Case { "text after the number",    "<PARAM id=\"glitch_level\" value=\"3itch\"/>", "glitch_level", 3 },
                    Case { "a value given twice",      "<PARAM id=\"glitch_level\" value=\"3\" value=\"4\"/>", "glitch_level", 3 },
                    Case { "an id given twice",        "<PARAM id=\"master\" id=\"input\" value=\"-6\"/>", "master", -6 },
                    Case { "a parameter named twice",  "<PARAM id=\"bloom_mode\" value=\"1\"/><PARAM id=\"bloom_mode\" id=\"ghost_mode\" value=\"4\"/>",
                           "bloom_mode", 1 },
                    Case { "a parameter named second", "<PARAM id=\"future\" id=\"ghost_mode\" value=\"4\"/>", "ghost_mode", 0 } })
    {
        SCOPED_TRACE (c.what);
        Halvorine p, q;
        restore (p, blob (header + "<PARAMS>" + c.child + "</PARAMS>"));
        EXPECT_EQ (p.apvts.getRawParameterValue (c.id)->load(), c.expected);
        // The second instance shows what was really written. With glitch_level given as 3 and then
        // 4, p holds 3; had the save written the 4, q would read 4 and differ from p.
        const auto saved = save (p);
        restore (q, saved);
        EXPECT_EQ (values (q), values (p));
        EXPECT_EQ (save (q), saved);
    }
}

TEST (State, lowerCaseRootIsAccepted)
{
    Halvorine p;
    restore (p, blob (header + "<params><PARAM id=\"master\" value=\"-20\"/></params>"));
    EXPECT_EQ (p.apvts.getRawParameterValue ("master")->load(), -20.0f);
}

TEST (State, lengthBeyondTheDataIsReadUpToTheEnd)
{
    Halvorine p;
    const auto xml = header + "<PARAMS><PARAM id=\"master\" value=\"-20\"/></PARAMS>";
    auto block = blob (xml, 100000);
    // The length field claims 100000 bytes and no terminator is left, so only the block's own size
    // can tell the reader where to stop. Zero and negative lengths, in contrast, are refused
    // above.
    block.setSize (block.getSize() - 1);   // not even the closing zero
    restore (p, block);
    EXPECT_EQ (p.apvts.getRawParameterValue ("master")->load(), -20.0f);
}

TEST (State, unknownChildrenAreKeptAndWrittenAgain)
{
    Halvorine p;
    restore (p, blob (header + "<PARAMS><PARAM id=\"future\" value=\"3\"/><PARAM id=\"master\" value=\"-6\"/></PARAMS>"));
    EXPECT_EQ (p.apvts.getRawParameterValue ("master")->load(), -6.0f);

    const auto saved = save (p);
    const auto text = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    // The unknown value comes back as the text "3", not "3.0": no parameter has taken it and
    // written it anew.
    EXPECT_TRUE (text.contains ("<PARAM id=\"future\" value=\"3\"/>")) << text;
    for (const auto* id : params::ids)   // the missing parameters were appended with their values
        EXPECT_TRUE (text.contains ("id=\"" + juce::String (id) + "\"")) << id;
}

TEST (State, notANumberLeavesTheParameterAsItWas)
{
    for (const char* text : { "nan", "NaN", "-nan" })
    {
        Halvorine p;
        customise (p);
        const auto before = values (p);
        // The NaN comes first and a good value follows, so the test also shows that one unusable
        // child does not end the reading of the others.
        restore (p, blob (header + "<PARAMS><PARAM id=\"master\" value=\"" + text + "\"/>"
                                   "<PARAM id=\"input\" value=\"-3\"/></PARAMS>"));
        auto after = values (p);
        EXPECT_EQ (after[params::master], before[params::master]) << text;
        EXPECT_EQ (after[params::input], -3.0f);
    }
}

TEST (State, thousandsOfDamagedBlobsNeverCrashOrLeaveAValueOutOfRange)
{
    Halvorine source;
    customise (source);
    const auto valid = save (source);

    // A fixed seed, and plain remainders instead of the library's distributions, whose results may
    // differ between implementations, give the same damage in every run.
    std::mt19937 random (20261216);
    // One instance takes all the rounds, so damage can build up in its state, and a failing round
    // may depend on the ones before it.
    Halvorine p;
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block (valid);
        auto* bytes = static_cast<unsigned char*> (block.getData());
        const int mutations = 1 + (int) (random() % 8);
        for (int m = 0; m < mutations; ++m)
        {
            // The size never reaches zero, because a cut keeps at least one byte (at + 1), so the
            // remainder is always defined.
            const size_t at = random() % block.getSize();
            switch (random() % 4)
            {
                case 0: bytes[at] ^= (unsigned char) (1u << (random() % 8)); break;
                case 1: bytes[at] = (unsigned char) random(); break;
                // Digits, signs and markup characters, twenty in all, make damage that still
                // resembles XML and numbers and so gets further into the parser than random bytes
                // would.
                case 2: bytes[at] = (unsigned char) "0123456789.-e<>\"/ nN"[random() % 20]; break;
                // Cuts the block after the chosen byte. Resizing may move the data, so the pointer
                // has to be fetched again before the next mutation.
                default: block.setSize (at + 1); bytes = static_cast<unsigned char*> (block.getData()); break;
            }
        }

        restore (p, block);
        for (size_t i = 0; i < params::count; ++i)
        {
            const auto range = p.apvts.getParameter (params::ids[i])->getNormalisableRange();
            const float v = p.apvts.getRawParameterValue (params::ids[i])->load();
            ASSERT_TRUE (std::isfinite (v)) << "round " << round << ", " << params::ids[i];
            ASSERT_GE (v, range.start);
            ASSERT_LE (v, range.end);
        }
    }
}

// A processing instruction where a parameter's text would be, as damage or a hand-edited file can
// leave one: the state is read in a moment (the parser once came back to it for ever), the values
// around it restored. Run in a child process that a watchdog ends, so a hang fails within seconds.
TEST (State, aProcessingInstructionAmongTheValuesIsPassedOver)
{
    // In this style the child process starts the test program afresh instead of forking in the
    // middle of a test, which matters once other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Runs in the child and must end it by itself, since EXPECT_EXIT judges the exit code: 0 when
    // the master came out as expected, 1 when it did not, 2 when the watchdog struck.
    const auto restoresWithin = [] (const juce::String& inside, bool restored)
    {
        // Detached, so a normal exit does not wait out the twenty seconds. _Exit ends the process
        // without running destructors, which a main thread stuck in the parser could hold up.
        std::thread ([] { std::this_thread::sleep_for (std::chrono::seconds (20)); std::_Exit (2); }).detach();
        Halvorine p, untouched;
        restore (p, blob (header + "<PARAMS>" + inside + "<PARAM id=\"master\" value=\"-20\"/></PARAMS>"));
        const auto master = values (p)[params::master];
        std::exit (master == (restored ? -20.0f : values (untouched)[params::master]) ? 0 : 1);
    };
    EXPECT_EXIT (restoresWithin ("<?note?>x", true), testing::ExitedWithCode (0), "") << "an instruction, then text";
    EXPECT_EXIT (restoresWithin (" <?a?><?b?> y <!-- c --> z", true), testing::ExitedWithCode (0), "") << "two, text and a comment";
    // With no end to the instruction the text is not well formed, so the valid master after it
    // must not be applied either and stays at its default.
    EXPECT_EXIT (restoresWithin ("<?unterminated x", false), testing::ExitedWithCode (0), "") << "one never closed: damaged, left alone";
}
