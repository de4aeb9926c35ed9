// halvorine-snapshot: draws the plug-in's editor, with the meters showing the live levels of a
// render, into a PNG. No display is needed.
//
// usage: halvorine-snapshot OUT.png [IN] [--seconds S]
//   IN: an audio file played through the processor first (default: a synthetic sung vowel);
//   the picture is taken after S seconds of it (default 2.5).

#include "core/Halvorine.h"
#include "editor/LedMeter.h"
#include "support/SungVowel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "halvorine-snapshot: %s\n", message.toRawUTF8());
        return 1;
    }

    // The meters normally tick on their own timers; here they tick after every block.
    void tickMeters (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* meter = dynamic_cast<LedMeter*> (child))
                meter->timerCallback();
    }
}

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray positional;
    double seconds = 2.5;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else
            positional.add (arg);
    }
    if (positional.isEmpty() || positional.size() > 2 || ! (seconds > 0.0))
        return fail ("usage: halvorine-snapshot OUT.png [IN] [--seconds S]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (positional[0]);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (positional.size() == 2)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (cwd.getChildFile (positional[1])));
        if (reader == nullptr)
            return fail ("cannot read " + positional[1]);
    }

    const double rate = reader != nullptr ? reader->sampleRate : 44100.0;
    const int block = 512;
    Halvorine processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto voice = SungVowel::phrase (rate);
    const auto total = (juce::int64) (seconds * rate);
    for (juce::int64 pos = 0; pos < total; pos += block)
    {
        buffer.clear();
        if (reader != nullptr)
            reader->read (&buffer, 0, block, pos, true, true);
        else
            for (int i = 0; i < block; ++i)   // the sung phrase the tests and benchmarks use
            {
                const auto x = (float) voice.next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
        processor.processBlock (buffer, midi);
        tickMeters (*editor);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        return fail ("cannot write " + positional[0]);

    std::printf ("%s (%d x %d)\n", out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
