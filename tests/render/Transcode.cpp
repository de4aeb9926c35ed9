// halvorine_transcode IN OUT...: the audio of IN (any file libsndfile reads) written to each OUT in
// the format its extension names, through libsndfile: .flac (24-bit), .ogg (Vorbis), .opus (Ogg
// Opus, at 8, 12, 16, 24 or 48 kHz) or .wav (32-bit float: the samples exactly as libsndfile
// decodes them). The system checks make the inputs sox cannot write with it, and decode what the
// renderers wrote. Samples beyond full scale are clipped, as the renderer clips its .flac.
//
// Exit status 1, with one line on standard error, when a file cannot be read or written.

#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    int formatFor (const std::string& path)
    {
        const auto dot = path.find_last_of ('.');
        const auto extension = dot == std::string::npos ? std::string() : path.substr (dot);
        if (extension == ".flac")
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        if (extension == ".ogg")
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        if (extension == ".opus")
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        if (extension == ".wav")
            return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        return 0;
    }

    int failed (const std::string& what)
    {
        std::fprintf (stderr, "halvorine_transcode: %s\n", what.c_str());
        return 1;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: halvorine_transcode IN OUT...\n");
        return 2;
    }

    SF_INFO info {};
    SNDFILE* in = sf_open (argv[1], SFM_READ, &info);
    if (in == nullptr)
        return failed (std::string ("cannot read ") + argv[1] + " (" + sf_strerror (nullptr) + ")");
    std::vector<float> samples ((size_t) (info.frames * info.channels));
    const auto got = sf_readf_float (in, samples.data(), info.frames);
    const bool complete = got == info.frames && sf_error (in) == SF_ERR_NO_ERROR;
    sf_close (in);
    if (! complete)
        return failed (std::string ("cannot decode ") + argv[1] + " to its end");

    for (int i = 2; i < argc; ++i)
    {
        const std::string path = argv[i];
        SF_INFO layout {};
        layout.samplerate = info.samplerate;
        layout.channels = info.channels;
        layout.format = formatFor (path);
        if (layout.format == 0)
            return failed ("unknown format of " + path + " (.flac, .ogg, .opus or .wav)");

        SNDFILE* out = sf_open (path.c_str(), SFM_WRITE, &layout);
        if (out == nullptr)
        {
            const std::string reason = sf_strerror (nullptr);
            std::remove (path.c_str());
            return failed ("cannot write " + path + " (" + reason + ")");
        }
        sf_command (out, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);   // it holds the time of day
        sf_command (out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const bool written = sf_writef_float (out, samples.data(), info.frames) == info.frames;
        if (sf_close (out) != SF_ERR_NO_ERROR || ! written)
        {
            std::remove (path.c_str());
            return failed ("cannot write " + path);
        }
    }
    return 0;
}
