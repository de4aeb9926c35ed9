// halvorine-compare: how far apart two renders of the same input are.
//
// usage: halvorine-compare [--from SECONDS] [--to SECONDS] REFERENCE OTHER
//
// Prints, per channel (over the stretch between --from and --to, by default the whole files), the signal-to-difference ratio (the reference's energy over the energy of
// the sample-by-sample difference, in dB), and how far the two envelopes stand apart: the median
// and the 95th percentile of the level difference between them in 10 ms frames (frames within
// 60 dB of the loudest), and the largest level difference of any third-octave band (25 Hz to
// 16 kHz, over the whole file). Exit status 2 when the files cannot be read or do not match in
// rate, channels or length.

#include "support/CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    double decibels (double powerRatio) { return 10.0 * std::log10 (powerRatio); }

    double percentile (std::vector<double> values, double p)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        return values[(size_t) std::min ((double) values.size() - 1, std::floor (p * (double) values.size()))];
    }

    // Energy per 10 ms frame.
    std::vector<double> frameEnergies (const float* x, int length, int frame)
    {
        std::vector<double> energies;
        for (int start = 0; start + frame <= length; start += frame)
        {
            double e = 0.0;
            for (int n = start; n < start + frame; ++n)
                e += (double) x[n] * x[n];
            energies.push_back (e);
        }
        return energies;
    }

    // Energy per third-octave band (centres 25 Hz to 16 kHz) of the whole signal, from averaged
    // Hann-windowed spectra of 8192 samples.
    std::vector<double> bandEnergies (const float* x, int length, double rate)
    {
        constexpr int order = 13, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> work (2 * size);
        std::vector<double> spectrum (size / 2 + 1, 0.0);
        for (int start = 0; start + size <= std::max (length, size); start += size / 2)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            for (int n = 0; n < size && start + n < length; ++n)
                work[(size_t) n] = x[start + n] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * n / size));
            fft.performFrequencyOnlyForwardTransform (work.data());
            for (size_t k = 0; k < spectrum.size(); ++k)
                spectrum[k] += (double) work[k] * work[k];
        }

        std::vector<double> bands;
        for (int b = -16; b <= 12; ++b)   // 1000 Hz x 2^(b/3): 25 Hz to 16 kHz
        {
            const double centre = 1000.0 * std::pow (2.0, b / 3.0);
            const double lo = centre * std::pow (2.0, -1.0 / 6.0), hi = centre * std::pow (2.0, 1.0 / 6.0);
            double e = 0.0;
            for (size_t k = 0; k < spectrum.size(); ++k)
            {
                const double f = (double) k * rate / size;
                if (f >= lo && f < hi)
                    e += spectrum[k];
            }
            bands.push_back (hi < rate / 2 ? e : 0.0);
        }
        return bands;
    }
}

int main (int argc, char* argv[])
{
    CLI::App app { "Compares two renders of the same length, rate and channels, channel by channel: the\n"
                   "signal-to-difference ratio, the median and 95th percentile of the 10 ms envelope\n"
                   "difference, and the largest third-octave band difference.",
                   "halvorine-compare" };
    commandline::addStandardFlags (app);
    std::string paths[2];
    app.add_option ("REFERENCE", paths[0], "the render taken as right")->required()->type_name ("");
    app.add_option ("OTHER", paths[1], "the render compared with it")->required()->type_name ("");
    double from = 0.0, to = INFINITY;
    app.add_option ("--from", from, "compare from this many seconds in (default: the start)")->check (CLI::NonNegativeNumber);
    app.add_option ("--to", to, "compare up to this many seconds in (default: the end)")->check (CLI::NonNegativeNumber);
    if (const auto status = commandline::parse (app, argc, argv))
        return *status;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> audio[2];
    double rate = 0.0;
    for (int i = 0; i < 2; ++i)
    {
        const auto* path = paths[i].c_str();
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples > (1 << 28))
        {
            std::fprintf (stderr, "halvorine-compare: cannot read %s\n", path);
            return 2;
        }
        audio[i].setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio[i], 0, (int) reader->lengthInSamples, 0, true, true);
        if (i == 1 && (reader->sampleRate != rate || audio[0].getNumChannels() != audio[1].getNumChannels()
                        || audio[0].getNumSamples() != audio[1].getNumSamples()))
        {
            std::fprintf (stderr, "halvorine-compare: the files differ in rate, channels or length\n");
            return 2;
        }
        rate = reader->sampleRate;
    }

    const int samples = audio[0].getNumSamples();
    const auto at = [&] (double seconds) { return (int) std::min ((double) samples, std::round (seconds * rate)); };
    const int begin = at (from), end = at (to), length = end - begin, frame = std::max (1, (int) (0.01 * rate));
    if (length <= 0)
    {
        std::fprintf (stderr, "halvorine-compare: nothing to compare between %g and %g seconds (the files last %g)\n",
                      from, to, samples / rate);
        return 2;
    }
    for (int ch = 0; ch < audio[0].getNumChannels(); ++ch)
    {
        const float* a = audio[0].getReadPointer (ch) + begin;
        const float* b = audio[1].getReadPointer (ch) + begin;

        double signal = 0.0, difference = 0.0;
        for (int n = 0; n < length; ++n)
        {
            signal += (double) a[n] * a[n];
            difference += ((double) a[n] - b[n]) * ((double) a[n] - b[n]);
        }
        const double sdr = difference == 0.0 ? INFINITY : decibels (signal / difference);

        const auto ea = frameEnergies (a, length, frame), eb = frameEnergies (b, length, frame);
        const double loudest = ea.empty() ? 0.0 : *std::max_element (ea.begin(), ea.end());
        std::vector<double> envelope;
        for (size_t f = 0; f < ea.size(); ++f)
            if (loudest > 0.0 && ea[f] > loudest * 1e-6)
                envelope.push_back (std::abs (decibels ((eb[f] + 1e-30) / (ea[f] + 1e-30))));

        const auto ba = bandEnergies (a, length, rate), bb = bandEnergies (b, length, rate);
        const double loudestBand = *std::max_element (ba.begin(), ba.end());
        double worstBand = 0.0;
        for (size_t k = 0; k < ba.size(); ++k)
            if (loudestBand > 0.0 && ba[k] > loudestBand * 1e-6)
                worstBand = std::max (worstBand, std::abs (decibels ((bb[k] + 1e-30) / (ba[k] + 1e-30))));

        std::printf ("channel %d: sdr %.1f dB, envelope median %.2f dB, p95 %.2f dB, worst band %.2f dB\n",
                     ch, sdr, percentile (envelope, 0.5), percentile (envelope, 0.95), worstBand);
    }
    return 0;
}
