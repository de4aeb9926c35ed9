#pragma once

// What the renderer's command-line tests share: a scratch folder to run the tools in, sounds
// written there through libsndfile, and the checks of what a refused run prints.

#include "support/ChildRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// In a named namespace: the fixture is one class in every file whose tests use it (GoogleTest
// requires it of a suite's tests).
namespace rendercommand
{
    inline const std::string renderTool = HALVORINE_RENDER_PATH;

    struct Sound
    {
        int format = 0, channels = 0, rate = 0;
        juce::int64 frames = -1;
    };

    inline Sound soundAt (const juce::File& file)
    {
        SF_INFO info {};
        SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (f == nullptr)
            return {};
        sf_close (f);
        return { info.format, info.channels, info.samplerate, (juce::int64) info.frames };
    }

    inline juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    class RenderCommand : public testing::Test
    {
    protected:
        juce::TemporaryFile folderName;
        juce::File folder = folderName.getFile();

        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        // A 220 Hz sine in one of libsndfile's formats.
        juce::File writeSound (const juce::String& name, int format, int channels = 1, int rate = 8000, int frames = 4000)
        {
            const auto target = file (name);
            SF_INFO info {};
            info.samplerate = rate;
            info.channels = channels;
            info.format = format;
            SNDFILE* f = sf_open (target.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
            EXPECT_NE (f, nullptr) << sf_strerror (nullptr);
            std::vector<float> samples ((size_t) (frames * channels));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (i / (size_t) channels) / rate);
            sf_writef_float (f, samples.data(), frames);
            sf_close (f);
            return target;
        }

        juce::File cutCopy (const juce::File& source, const juce::String& name, size_t bytes)
        {
            const auto data = bytesOf (source);
            const auto target = file (name);
            target.replaceWithData (data.getData(), std::min (bytes, data.getSize()));
            return target;
        }

        childrun::Result render (const std::vector<std::string>& args)
        {
            return childrun::run (renderTool, args, folder.getFullPathName().toStdString());
        }

        // Every file in the folder, hidden ones included.
        juce::StringArray names() const
        {
            juce::StringArray list;
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                list.add (f.getFileName());
            list.sort (false);
            return list;
        }

        // Waits until the hidden temporary file of a render into OUT holds audio: the render is
        // under way.
        bool renderUnderWay (const juce::String& out) const
        {
            for (int tries = 0; tries < 3000; ++tries)
            {
                for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "." + out + ".*"))
                    if (f.getSize() > 100000)
                        return true;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
            return false;
        }
    };

    // One line on standard error, naming the tool.
    inline void expectOneLine (const childrun::Result& r, const std::string& tool, const char* says)
    {
        EXPECT_EQ (r.err.rfind (tool + ": ", 0), 0u) << r.err;
        EXPECT_NE (r.err.find (says), std::string::npos) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }

    inline std::string joined (const std::vector<std::string>& args)
    {
        juce::StringArray list;
        for (const auto& a : args)
            list.add (a);
        return list.joinIntoString (" ").toStdString();
    }
}

using namespace rendercommand;
