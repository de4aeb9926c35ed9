// The offline renderer: arguments, the render itself, and every bad input refused cleanly.

#include "render/Renderer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // A scratch folder per test, removed afterwards.
    class RendererTest : public testing::Test
    {
    protected:
        // Only reserves an unused name, which SetUp then creates as a directory. It must stay
        // declared before folder, whose initialiser reads it.
        juce::TemporaryFile folderName;
        juce::File folder = folderName.getFile();

        // A failure here is fatal, so the test body is skipped, though TearDown still runs.
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        // Writes a 16-bit WAV holding a 220 Hz sine at 0.3, the same in each channel. The writer
        // owns the stream and goes out of scope as the function returns, which completes the
        // header and closes the file before the caller renders it.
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

        // Fills in the two paths and leaves the other fields at their defaults, so a test sets
        // just what it is about. The output lands in the scratch folder and is deleted with it.
        render::Options options (const juce::File& in, const juce::String& outName = "out.wav")
        {
            render::Options o;
            o.inputPath = in.getFullPathName();
            o.outputPath = folder.getChildFile (outName).getFullPathName();
            return o;
        }

        // Without the ignoreHiddenFiles flag, findFiles counts hidden files too, so a temporary
        // file with a hidden name still shows up. Subfolders are not searched.
        int hiddenAndVisibleFiles() const { return (int) folder.findChildFiles (juce::File::findFiles, false, "*").size(); }
    };

    // Returns the error text, or an empty optional when the arguments were accepted; EXPECT_FALSE
    // on the result therefore means success.
    std::optional<juce::String> parse (juce::StringArray args, render::Options& o)
    {
        return render::parseArguments (args, o);
    }
}

TEST (RendererArguments, parsesEveryOption)
{
    render::Options o;
    // The two --set options are apart on purpose: they must add up in the order given, not replace
    // one another.
    EXPECT_FALSE (parse ({ "in.wav", "out.wav", "--set", "master=-6", "--block", "64", "--seed", "42",
                           "--tail", "1.5", "--set", "drone_mode=3" }, o));
    EXPECT_EQ (o.inputPath, "in.wav");
    EXPECT_EQ (o.outputPath, "out.wav");
    EXPECT_EQ (o.settings, juce::StringArray ({ "master=-6", "drone_mode=3" }));
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.seed, 42);
    EXPECT_EQ (o.tailSeconds, 1.5);

    // Asking for help is accepted without the IN and OUT that are otherwise required.
    render::Options help;
    EXPECT_FALSE (parse ({ "--help" }, help));
    EXPECT_TRUE (help.help);
}

TEST (RendererArguments, refusesBadOnesWithOneClearLine)
{
    struct Case { juce::StringArray args; const char* says; };
    // 0 and 65537 sit just outside the block range, and 12x must be refused whole, not read as 12.
    // 1e15 is a valid number, so only the range check can stop it. A --set at the end of the list
    // gets the same message as one without an equals sign.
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
    // Both passes use the same file names, so the second also requires that an existing out.wav is
    // no obstacle. The reader below closes at the end of each pass, before the file is written
    // again.
    for (int channels : { 1, 2 })
    {
        const auto in = writeWav ("in.wav", channels, 22050, 11025);
        auto o = options (in);
        o.tailSeconds = 0.25;
        // Neither the input nor the whole render is a multiple of 100: 11025 leaves 25 over and
        // 16538 leaves 38, so the input ends inside a block.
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
        // A quarter second at 22050 Hz is 5512.5 samples; expecting 5513 means the half sample is
        // not cut off.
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
    // 20000 frames of two 4-byte floats are 160000 bytes, and the header takes the file above
    // that. Without this check, two empty files would compare equal.
    EXPECT_GT (a.getSize(), 20000u * 8);
    EXPECT_EQ (a, b);
}

TEST_F (RendererTest, theSeedChoosesThePitchPatternsReproducibly)
{
    const auto in = writeWav ("in.wav", 1, 22050, 2000);
    // The lambda shares its name with the render namespace, but a name before :: is looked up only
    // among namespaces and types, so render::renderFile still resolves. It returns a value, which
    // rules out ASSERT macros inside; EXPECT_FALSE records a failure and carries on.
    auto render = [&] (juce::int64 seed, const char* name)
    {
        auto o = options (in, name);
        o.seed = seed;
        // The input lasts only about 0.09 s (2000 / 22050), so the tail has to carry the render
        // past that point.
        o.tailSeconds = 3.0;   // the Pitch Evo echoes start after 1.2 s
        o.settings = { "evo_level=100" };
        EXPECT_FALSE (render::renderFile (o));
        juce::MemoryBlock data;
        folder.getChildFile (name).loadFileAsData (data);
        return data;
    };
    // Each render gets its own file name, so no comparison can read back the output of another
    // run.
    EXPECT_EQ (render (5, "a.wav"), render (5, "b.wav"));
    EXPECT_NE (render (5, "c.wav"), render (6, "d.wav"));
}

TEST_F (RendererTest, badInputsFailWithoutLeavingAFile)
{
    const auto mono = writeWav ("in.wav", 1, 44100, 1000);
    const auto surround = writeWav ("three.wav", 3, 44100, 1000);
    // The name says WAV but the content is text, so the refusal has to come from the content.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    // An expected fragment of the message goes with each case, so a case can't pass by failing for
    // a different reason.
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
        // Counted afresh for each case, because the three input files are already in the folder.
        // An equal count afterwards shows that the failed render added nothing beside them.
        const int before = hiddenAndVisibleFiles();
        const auto error = render::renderFile (o);
        ASSERT_TRUE (error.has_value()) << c.says;
        EXPECT_TRUE (error->contains (c.says)) << *error;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        EXPECT_EQ (hiddenAndVisibleFiles(), before) << "a temporary file was left behind";
    }
}

TEST_F (RendererTest, valuesOutOfRangeOrOffTheGridWarnAsTheyAreMoved)
{
    const auto in = writeWav ("in.wav", 1, 44100, 1000);
    struct Case { const char* setting; const char* warning; };
    // A null warning means the value must pass silently. -6.1 lies on the grid but has no exact
    // binary form, so that case catches a comparison that takes rounding error for a move. -6.04
    // is off the grid and goes to -6.
    for (const auto& c : { Case { "master=40", "master clamped to 12" },
                           Case { "master=-6.04", "master snapped to -6" },
                           Case { "drone_mode=2.7", "drone_mode snapped to 3" },
                           Case { "drone_mode=-1", "drone_mode clamped to 0" },
                           Case { "bloom_level=50", nullptr },
                           Case { "drone_mode=2", nullptr },
                           Case { "master=-6.1", nullptr } })
    {
        auto o = options (in);
        o.settings = { c.setting };
        juce::StringArray warnings;
        // A moved value is reported through the callback while the render itself still succeeds.
        ASSERT_FALSE (render::renderFile (o, [&] (const juce::String& w) { warnings.add (w); }));
        if (c.warning == nullptr)
            EXPECT_TRUE (warnings.isEmpty()) << c.setting << ": " << warnings.joinIntoString ("; ");
        else
        {
            // Exactly one warning: a clamped value must not be reported as snapped as well.
            ASSERT_EQ (warnings.size(), 1) << c.setting;
            EXPECT_TRUE (warnings[0].contains (c.warning)) << warnings[0];
        }
    }
}

TEST_F (RendererTest, readsTheEncodingsAUserMayHave)
{
    struct Case { const char* name; int format; };
    for (const auto& c : { Case { "mulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW },
                           Case { "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW },
                           Case { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
                           Case { "deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
                           Case { "old.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
                           Case { "voice.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
                           Case { "voice.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS } })
    {
        const auto in = folder.getChildFile (c.name);
        SF_INFO info {};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = c.format;
        SNDFILE* f = sf_open (in.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (f, nullptr) << c.name << ": " << sf_strerror (nullptr);
        std::vector<float> tone (8000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.4f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / 16000.0);
        sf_writef_float (f, tone.data(), (sf_count_t) tone.size());
        sf_close (f);

        const auto error = render::renderFile (options (in));
        ASSERT_FALSE (error) << c.name << ": " << *error;
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 16000.0) << c.name;
        EXPECT_EQ (reader->lengthInSamples, 8000) << c.name;
    }
}

// A .flac holds the float render at 24 bits: each sample x as round (x * 2^23), clipped to
// -2^23 .. 2^23 - 1 (libsndfile's scaling of floats into 24-bit FLAC), which reads back divided
// by 2^23. The master at +12 dB lifts the render past full scale, so the clipping is held too.
TEST_F (RendererTest, aFlacHoldsTheFloatRenderAt24Bits)
{
    const auto in = writeWav ("in.wav", 1, 32000, 16000);
    auto readAll = [this] (const char* name, SF_INFO& info)
    {
        SNDFILE* f = sf_open (folder.getChildFile (name).getFullPathName().toRawUTF8(), SFM_READ, &info);
        EXPECT_NE (f, nullptr) << name << ": " << sf_strerror (nullptr);
        std::vector<float> samples ((size_t) (info.frames * info.channels));
        if (f != nullptr)
        {
            EXPECT_EQ (sf_readf_float (f, samples.data(), info.frames), info.frames) << name;
            sf_close (f);
        }
        return samples;
    };

    for (const char* name : { "out.wav", "out.flac" })
    {
        auto o = options (in, name);
        o.settings = { "master=12" };
        o.tailSeconds = 0.5;
        const auto error = render::renderFile (o);
        ASSERT_FALSE (error) << name << ": " << *error;
    }
    SF_INFO wavInfo {}, flacInfo {};
    const auto wav = readAll ("out.wav", wavInfo);
    const auto flac = readAll ("out.flac", flacInfo);
    EXPECT_EQ (flacInfo.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ (flacInfo.samplerate, 32000);
    EXPECT_EQ (flacInfo.channels, 2);
    ASSERT_EQ (flacInfo.frames, 16000 + 16000);
    ASSERT_EQ (wav.size(), flac.size());

    int clipped = 0, differ = 0;
    for (size_t i = 0; i < wav.size(); ++i)
    {
        const double scaled = std::nearbyint ((double) wav[i] * 8388608.0);
        clipped += scaled > 8388607.0 || scaled < -8388608.0;
        const auto expected = (float) (std::clamp (scaled, -8388608.0, 8388607.0) / 8388608.0);
        differ += flac[i] != expected;
    }
    EXPECT_EQ (differ, 0) << "of " << wav.size() << " samples";
    EXPECT_GT (clipped, 0) << "the render never passed full scale: the clipping went untested";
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
        // JUCE's reader on Windows stops at an empty pipe once the child is seen to have ended;
        // under wine, on a loaded machine, the child's last output can reach the pipe after that:
        // what is left is read once it has ended.
        output += process.readAllProcessOutput();
        return (int) process.getExitCode();
    };

    juce::String output;
    EXPECT_EQ (run ({ "--list-params" }, output), 0);
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 14) << output;
    EXPECT_TRUE (output.contains ("ghost_mode")) << output;
    EXPECT_TRUE (output.contains ("5 Stutter Glitch")) << output;
    EXPECT_FALSE (output.contains (".0,") || output.contains (".0 ")) << "a whole value shown with a decimal: " << output;

    const auto in = writeWav ("in.wav", 1, 44100, 4410);
    const auto out = folder.getChildFile ("tool.wav");
    EXPECT_EQ (run ({ in.getFullPathName(), out.getFullPathName(), "--tail", "0.1" }, output), 0) << output;
    EXPECT_TRUE (out.existsAsFile());

    EXPECT_NE (run ({ in.getFullPathName(), folder.getChildFile ("x.wav").getFullPathName(), "--block", "0" }, output), 0);
    EXPECT_TRUE (output.startsWith ("halvorine-render: ")) << output;
    EXPECT_FALSE (folder.getChildFile ("x.wav").exists());
}

// Any rate a file header may carry, from 1 Hz to megahertz: rendered at that rate, every sample
// finite and within the limiter's ceiling.
TEST_F (RendererTest, rendersAtAnyRateAFileMayCarry)
{
    for (const int rate : { 1, 7, 100, 4000, 384000, 3072000 })
    {
        const auto in = folder.getChildFile ("rate.wav");
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open (in.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (f, nullptr) << rate << " Hz: " << sf_strerror (nullptr);
        std::vector<float> voice (400);
        // The step is 0.3 radians per sample, about 21 samples a cycle, whatever the rate. A fixed
        // pitch in hertz could not be represented at the lowest rates.
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] = 0.5f * (float) std::sin (0.3 * (double) i);
        sf_writef_float (f, voice.data(), (sf_count_t) voice.size());
        sf_close (f);

        auto o = options (in);
        // This runs from 100 s at 1 Hz down to about 33 microseconds at 3072000 Hz. With the 400
        // input samples it gives the 500 checked below.
        o.tailSeconds = 100.0 / rate;   // a hundred samples
        const auto error = render::renderFile (o);
        ASSERT_FALSE (error) << rate << " Hz: " << *error;

        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        ASSERT_NE (reader, nullptr) << rate << " Hz";
        EXPECT_EQ (reader->sampleRate, (double) rate);
        ASSERT_EQ (reader->lengthInSamples, 500) << rate << " Hz";
        juce::AudioBuffer<float> out (2, 500);
        reader->read (&out, 0, 500, 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 500; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)) && std::abs (out.getSample (ch, i)) <= 0.98f)
                    << rate << " Hz, sample " << i << ": " << out.getSample (ch, i);
    }
}
