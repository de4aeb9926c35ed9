// The offline renderer: arguments, the render itself, and every bad input refused cleanly.

#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // A scratch folder per test, removed afterwards.
    class RendererTest : public testing::Test
    {
    protected:
        juce::TemporaryFile folderName;
        juce::File folder = folderName.getFile();

        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        juce::File writeWav (const juce::String& name, int channels, double rate, int samples)
        {
            auto file = folder.getChildFile (name);
            file.deleteFile();   // a FileOutputStream appends to what is there
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
            juce::AudioBuffer<float> b (channels, samples);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    b.setSample (ch, i, (float) (0.3 * std::sin (2 * M_PI * 220 * i / rate)));
            writer->writeFromAudioSampleBuffer (b, 0, samples);
            return file;
        }

        render::Options options (const juce::File& in, const juce::String& outName = "out.wav")
        {
            render::Options o;
            o.inputPath = in.getFullPathName();
            o.outputPath = folder.getChildFile (outName).getFullPathName();
            return o;
        }

        int hiddenAndVisibleFiles() const { return (int) folder.findChildFiles (juce::File::findFiles, false, "*").size(); }
    };

    std::optional<juce::String> parse (juce::StringArray args, render::Options& o)
    {
        return render::parseArguments (args, o);
    }
}

TEST (RendererArguments, parsesEveryOption)
{
    render::Options o;
    EXPECT_FALSE (parse ({ "in.wav", "out.wav", "--set", "master=-6", "--block", "64", "--seed", "42",
                           "--tail", "1.5", "--set", "drone_mode=3" }, o));
    EXPECT_EQ (o.inputPath, "in.wav");
    EXPECT_EQ (o.outputPath, "out.wav");
    EXPECT_EQ (o.settings, juce::StringArray ({ "master=-6", "drone_mode=3" }));
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.seed, 42);
    EXPECT_EQ (o.tailSeconds, 1.5);

    render::Options help;
    EXPECT_FALSE (parse ({ "--help" }, help));
    EXPECT_TRUE (help.help);
}

TEST (RendererArguments, refusesBadOnesWithOneClearLine)
{
    struct Case { juce::StringArray args; const char* says; };
    for (const auto& c : { Case { { "in.wav" }, "expected IN and OUT" },
                           Case { { "a", "b", "c" }, "expected IN and OUT" },
                           Case { { "a", "b", "--set", "master" }, "ID=VALUE" },
                           Case { { "a", "b", "--set" }, "ID=VALUE" },
                           Case { { "a", "b", "--block", "0" }, "1 to 65536" },
                           Case { { "a", "b", "--block", "65537" }, "1 to 65536" },
                           Case { { "a", "b", "--block", "12x" }, "1 to 65536" },
                           Case { { "a", "b", "--tail", "-1" }, "from 0 to 3600" },
                           Case { { "a", "b", "--tail", "1e15" }, "from 0 to 3600" },
                           Case { { "a", "b", "--tail", "long" }, "from 0 to 3600" },
                           Case { { "a", "b", "--seed", "x" }, "whole number" },
                           Case { { "a", "b", "--loud" }, "unknown option" } })
    {
        render::Options o;
        const auto error = parse (c.args, o);
        ASSERT_TRUE (error.has_value()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (error->contains (c.says)) << *error;
        EXPECT_FALSE (error->containsAnyOf ("\n"));
    }
}

TEST_F (RendererTest, rendersInputPlusTailAsStereoFloatAtTheInputsRate)
{
    for (int channels : { 1, 2 })
    {
        const auto in = writeWav ("in.wav", channels, 22050, 11025);
        auto o = options (in);
        o.tailSeconds = 0.25;
        o.blockSize = 100;   // the last block is shorter
        const auto error = render::renderFile (o);
        ASSERT_FALSE (error) << *error;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile ("out.wav")));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 22050.0);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, 11025 + 5513);
    }
}

TEST_F (RendererTest, sameInputsGiveByteIdenticalOutput)
{
    const auto in = writeWav ("in.wav", 2, 44100, 20000);
    auto o = options (in, "a.wav");
    o.settings = { "master=-3", "drone_mode=2" };
    ASSERT_FALSE (render::renderFile (o));
    o.outputPath = folder.getChildFile ("b.wav").getFullPathName();
    ASSERT_FALSE (render::renderFile (o));

    juce::MemoryBlock a, b;
    folder.getChildFile ("a.wav").loadFileAsData (a);
    folder.getChildFile ("b.wav").loadFileAsData (b);
    EXPECT_GT (a.getSize(), 20000u * 8);
    EXPECT_EQ (a, b);
}

TEST_F (RendererTest, theSeedChoosesThePitchPatternsReproducibly)
{
    const auto in = writeWav ("in.wav", 1, 22050, 2000);
    auto render = [&] (juce::int64 seed, const char* name)
    {
        auto o = options (in, name);
        o.seed = seed;
        o.tailSeconds = 3.0;   // the Pitch Evo echoes start after 1.2 s
        o.settings = { "evo_level=100" };
        EXPECT_FALSE (render::renderFile (o));
        juce::MemoryBlock data;
        folder.getChildFile (name).loadFileAsData (data);
        return data;
    };
    EXPECT_EQ (render (5, "a.wav"), render (5, "b.wav"));
    EXPECT_NE (render (5, "c.wav"), render (6, "d.wav"));
}

TEST_F (RendererTest, badInputsFailWithoutLeavingAFile)
{
    const auto mono = writeWav ("in.wav", 1, 44100, 1000);
    const auto surround = writeWav ("three.wav", 3, 44100, 1000);
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    struct Case { juce::File in; juce::StringArray settings; juce::String out; const char* says; };
    for (const auto& c : { Case { folder.getChildFile ("missing.wav"), {}, "out.wav", "cannot find" },
                           Case { text, {}, "out.wav", "not a supported audio file" },
                           Case { surround, {}, "out.wav", "3 channels" },
                           Case { mono, { "volume=3" }, "out.wav", "unknown parameter volume; valid IDs: input, master, bloom_level" },
                           Case { mono, { "master=loud" }, "out.wav", "is not a number" },
                           Case { mono, {}, "no/such/folder/out.wav", "cannot write" } })
    {
        auto o = options (c.in, c.out);
        o.settings = c.settings;
        const int before = hiddenAndVisibleFiles();
        const auto error = render::renderFile (o);
        ASSERT_TRUE (error.has_value()) << c.says;
        EXPECT_TRUE (error->contains (c.says)) << *error;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        EXPECT_EQ (hiddenAndVisibleFiles(), before) << "a temporary file was left behind";
    }
}

TEST_F (RendererTest, outOfRangeValuesAreClampedWithAWarning)
{
    const auto in = writeWav ("in.wav", 1, 44100, 1000);
    auto o = options (in);
    o.settings = { "master=40", "bloom_level=50" };
    juce::StringArray warnings;
    ASSERT_FALSE (render::renderFile (o, [&] (const juce::String& w) { warnings.add (w); }));
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("master clamped to 12")) << warnings[0];
}

TEST_F (RendererTest, commandLineToolListsParametersRendersAndFails)
{
    const juce::File tool (HALVORINE_RENDER_PATH);
    ASSERT_TRUE (tool.existsAsFile());

    auto run = [&] (juce::StringArray args, juce::String& output)
    {
        args.insert (0, tool.getFullPathName());
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return (int) process.getExitCode();
    };

    juce::String output;
    EXPECT_EQ (run ({ "--list-params" }, output), 0);
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 14) << output;
    EXPECT_TRUE (output.contains ("ghost_mode")) << output;
    EXPECT_TRUE (output.contains ("5 Stutter Glitch")) << output;

    const auto in = writeWav ("in.wav", 1, 44100, 4410);
    const auto out = folder.getChildFile ("tool.wav");
    EXPECT_EQ (run ({ in.getFullPathName(), out.getFullPathName(), "--tail", "0.1" }, output), 0) << output;
    EXPECT_TRUE (out.existsAsFile());

    EXPECT_NE (run ({ in.getFullPathName(), folder.getChildFile ("x.wav").getFullPathName(), "--block", "0" }, output), 0);
    EXPECT_TRUE (output.startsWith ("halvorine-render: ")) << output;
    EXPECT_FALSE (folder.getChildFile ("x.wav").exists());
}
