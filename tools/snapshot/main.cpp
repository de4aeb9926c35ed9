// halvorine-snapshot: draws the plug-in's editor, with the meters showing the live levels of a
// render, into a PNG. No display is needed.
//
// usage: halvorine-snapshot OUT.png [IN] [--seconds S] [--scale X] (--help for more)

#include "core/Halvorine.h"
#include "editor/HalvorineEditor.h"
#include "editor/LedMeter.h"
#include "render/AudioFiles.h"
#include "support/CommandLine.h"
#include "support/SungVowel.h"

#include <cmath>
#include <cstdio>

namespace
{
    // Returns the exit status 1, so that main can print and leave in one statement.
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "halvorine-snapshot: %s\n", message.toRawUTF8());
        return 1;
    }

    // The meters normally tick on their own timers; here they tick after every block.
    void tickMeters (juce::Component& editor)
    {
        // Only direct children are visited; a meter nested inside another component would not
        // tick.
        for (auto* child : editor.getChildren())
            if (auto* meter = dynamic_cast<LedMeter*> (child))
                meter->timerCallback();
    }
}

// Plays the audio offline with the editor open on the same processor, then draws the editor once
// into an image and writes it as a PNG. On success it prints the file's full path and the image's
// size. Errors after the parsing return 1.
int main (int argc, char* argv[])
{
    CLI::App app { "Draws Halvorine's editor into the PNG file OUT after playing S seconds of IN (an audio\n"
                   "file; default: the sung phrase the tests use) through the processor, with the meters\n"
                   "at the levels of that moment. No display is needed.",
                   "halvorine-snapshot" };
    commandline::addStandardFlags (app);
    std::string outPath, inPath;
    double seconds = 2.5, scale = 1.0;
    app.add_option ("OUT", outPath, "the PNG file to write")->required()->type_name ("");
    app.add_option ("IN", inPath, "the audio file to play first")->type_name ("");
    app.add_option ("--seconds", seconds, "how long to play before the picture (default 2.5)")
        ->type_name ("S")->check (commandline::numberAbove (0.0, false));
    app.add_option ("--scale", scale, "the editor's scale, 0.75 to 2 (default 1)")
        ->type_name ("X")->check (CLI::Validator ([] (std::string& text)
                                                  {
                                                      // An empty string accepts the value and any other is
                                                      // the error text. NaN fails both comparisons and is
                                                      // refused.
                                                      double v = 0.0;
                                                      return CLI::detail::lexical_cast (text, v) && v >= 0.75 && v <= 2.0
                                                                 ? std::string() : std::string ("must be a number from 0.75 to 2");
                                                  }, "", ""));
    if (const auto status = commandline::parse (app, argc, argv))
        return *status;

    // Declared before the processor and the editor, so JUCE is shut down only after both are
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (outPath.c_str()));

    std::unique_ptr<render::InputFile> input;
    if (! inPath.empty())
    {
        input = std::make_unique<render::InputFile>();
        if (const auto error = input->open (juce::String::fromUTF8 (inPath.c_str())))
            return fail (*error);
    }

    const double rate = input != nullptr ? input->sampleRate() : 44100.0;
    const int block = 512;
    Halvorine processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    // Declared after the processor, so it is destroyed first; an editor keeps a reference to its
    // processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize ((int) std::lround (HalvorineEditor::width * scale), (int) std::lround (HalvorineEditor::height * scale));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto voice = SungVowel::phrase (rate);
    const auto total = (juce::int64) (seconds * rate);
    // Whole blocks are played, so the end is rounded up: 2.5 s at 44100 Hz is 110250 samples,
    // which takes 216 blocks or 110592 samples.
    for (juce::int64 pos = 0; pos < total; pos += block)
    {
        buffer.clear();
        if (input != nullptr)
        {
            if (const auto error = input->read (buffer, block))
                return fail (*error);
        }
        else
            for (int i = 0; i < block; ++i)   // the sung phrase the tests and benchmarks use
            {
                const auto x = (float) voice.next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
        processor.processBlock (buffer, midi);
        // No message loop runs during this loop, so JUCE timers would not fire; ticking by hand
        // ties the meters to the audio played rather than to the clock.
        tickMeters (*editor);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // A FileOutputStream on an existing file appends to it, so an old picture must go first or the
    // new PNG would land behind its bytes.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        return fail ("cannot write " + out.getFullPathName());

    std::printf ("%s (%d x %d)\n", out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
