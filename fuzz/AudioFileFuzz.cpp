// Arbitrary bytes as the renderer's input file, rendered as the command line renders it: the
// file is read (or refused with an error line) and its audio goes through the sound into a
// WAV. Nothing crashes, and nothing is left behind but the finished output.
//
// Files of over 2^16 frames or rates above 400 kHz are only opened, not rendered: a few bytes of
// FLAC can hold minutes of silence, and a high rate's ten-second lines take hundreds of
// megabytes, which would only slow the search (the tests render such files).

#include "FuzzCheck.h"
#include "render/AudioFiles.h"
#include "render/Renderer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    struct Files
    {
        int descriptor = memfd_create ("halvorine-fuzz-input", 0);
        juce::String input = "/proc/self/fd/" + juce::String (descriptor);
        inline static std::string folder;   // removed at exit
        juce::File output;

        Files()
        {
            FUZZ_EXPECT (descriptor >= 0, "no memory file for the input");
            const auto place = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("halvorine-fuzz-" + juce::String (getpid()));
            FUZZ_EXPECT (place.createDirectory().wasOk(), "no folder for the output");
            folder = place.getFullPathName().toStdString();
            std::atexit ([] { std::filesystem::remove_all (folder); });
            output = place.getChildFile ("out.wav");
        }

        void hold (const std::uint8_t* data, std::size_t size) const
        {
            FUZZ_EXPECT (ftruncate (descriptor, 0) == 0 && pwrite (descriptor, data, size, 0) == (ssize_t) size,
                         "the input could not be written");
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& files = *new Files();   // never deleted: JUCE's shutdown must not run among static destructors
    files.hold (data, size);

    {
        render::InputFile probe;
        if (probe.open (files.input).has_value())
            return 0;   // refused with an error line: all it should do
        if (probe.lengthInFrames() > (1 << 16) || probe.sampleRate() > 400000.0)
            return 0;
    }

    render::Options options;
    options.inputPath = files.input;
    options.outputPath = files.output.getFullPathName();
    options.blockSize = 256;
    const auto error = render::renderFile (options);
    FUZZ_EXPECT (error.has_value() || files.output.existsAsFile(), "a render that reported success wrote nothing");
    const auto left = files.output.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    FUZZ_EXPECT (left <= 1, "%d files left beside the output", left);
    files.output.deleteFile();
    return 0;
}
