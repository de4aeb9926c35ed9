#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>
#include <vector>

struct sf_private_tag;

// The renderer's audio files, read and written through libsndfile. Every error is one line
// naming the file; nothing is written where the result would be wrong.
namespace render
{
    // An audio file read from start to end. Refuses a file whose header promises more audio than
    // it holds, and reports a read that stops early or fails to decode.
    class InputFile
    {
    public:
        InputFile() = default;
        ~InputFile();
        InputFile (const InputFile&) = delete;
        InputFile& operator= (const InputFile&) = delete;

        std::optional<juce::String> open (const juce::String& path);

        int channels() const noexcept { return numChannels; }
        double sampleRate() const noexcept { return rate; }
        juce::int64 lengthInFrames() const noexcept { return frames; }

        // The same file as another (hard links and symbolic links included)?
        bool isSameFileAs (const std::string& path) const;

        // The next n frames into channels 0 and 1 of buffer (a mono file fills both).
        std::optional<juce::String> read (juce::AudioBuffer<float>& buffer, int n);

    private:
        juce::String name;
        sf_private_tag* file = nullptr;
        int numChannels = 0;
        double rate = 0.0;
        juce::int64 frames = 0, framesRead = 0;
        unsigned long long device = 0, inode = 0;
        std::vector<float> interleaved;
    };

    // The file a render writes: a hidden temporary file beside the target, renamed over it once
    // complete (symbolic links are followed, so the link's target is replaced), or for "-" a WAV
    // streamed to standard output. The format follows the extension: .wav, .aif or .aiff (32-bit
    // float) or .flac (24-bit). An unfinished file is removed when the object goes, and by the
    // signal handlers installed with removeTemporaryFilesOnSignals.
    class OutputFile
    {
    public:
        OutputFile() = default;
        ~OutputFile();
        OutputFile (const OutputFile&) = delete;
        OutputFile& operator= (const OutputFile&) = delete;

        // Checks the target (not the input, a regular file or none yet, a known extension) and
        // creates the temporary file for a render of totalFrames stereo frames.
        std::optional<juce::String> open (const juce::String& path, const InputFile& input,
                                          double sampleRate, juce::int64 totalFrames);

        // The first n frames of channels 0 and 1 of buffer.
        std::optional<juce::String> write (const juce::AudioBuffer<float>& buffer, int n);

        // Finishes the file and puts it in place.
        std::optional<juce::String> commit();

    private:
        juce::String name;
        std::string target, temporary;
        int descriptor = -1;
        unsigned int mode = 0;
        sf_private_tag* file = nullptr;   // AIFF and FLAC; a WAV is written directly
        std::vector<float> interleaved;
        std::vector<char> bytes;          // a WAV's bytes not yet written

        std::optional<juce::String> flush();
        void discard();
    };

    // On SIGINT, SIGTERM or SIGHUP: remove the unfinished output, then die of the same signal
    // (a shell then sees the conventional status, 128 + the signal's number).
    void removeTemporaryFilesOnSignals();
}
