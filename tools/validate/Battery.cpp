#include "Battery.h"

#include "support/SavedState.h"
#include "core/Halvorine.h"
#include "core/Presets.h"
#include "editor/HalvorineEditor.h"
#include "support/AllocationCounter.h"
#include "support/SungVowel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <random>
#include <thread>
#include <unistd.h>

namespace validate
{
void Report::check (bool ok, const juce::String& name, const juce::String& detail)
{
    (ok ? passed : failed) += 1;
    std::printf ("%s  %s%s\n", ok ? "PASS" : "FAIL", name.toRawUTF8(), detail.isEmpty() ? "" : (": " + detail).toRawUTF8());
    std::fflush (stdout);
}

namespace
{
    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    struct Host
    {
        Format format;
        juce::String name;
        juce::AudioPluginFormatManager formats;
        juce::PluginDescription description;
        bool found = false;

        Host (Format f, const juce::String& bundle, const juce::String& uri) : format (f)
        {
            juce::OwnedArray<juce::PluginDescription> types;
            if (format == Format::vst3)
            {
                name = "VST3";
                auto* vst3 = new juce::VST3PluginFormat();
                formats.addFormat (vst3);
                vst3->findAllTypesForFile (types, juce::File (bundle).getFullPathName());
            }
            else
            {
                name = "LV2";
                auto* lv2 = new juce::LV2PluginFormat();   // it looks on LV2_PATH: the bundle's folder (main sets it)
                formats.addFormat (lv2);
                lv2->findAllTypesForFile (types, uri);
            }
            found = ! types.isEmpty();
            if (found)
                description = *types[0];
        }

        Instance load (double rate, int block, juce::String& error)
        {
            Instance instance = formats.createPluginInstance (description, rate, block, error);
            if (instance != nullptr)
            {
                instance->setRateAndBufferSizeDetails (rate, block);
                instance->prepareToPlay (rate, block);
            }
            return instance;
        }
    };

    const auto& names = params::names;
    constexpr int numParameters = params::count;

    // The index in params:: of the parameter a host shows by this name, or numParameters.
    int indexOfName (const juce::String& name)
    {
        return (int) (std::find_if (names.begin(), names.end(), [&] (const char* n) { return name == n; }) - names.begin());
    }

    // The plug-in's own parameter `index` (in the order of params::), found by name: the
    // wrappers add a bypass, and an LV2 host orders parameters by symbol.
    juce::AudioProcessorParameter* ownParameter (juce::AudioPluginInstance& p, int index)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == names[(size_t) index])
                return parameter;
        jassertfalse;
        return p.getParameters()[index];
    }

    bool allFinite (const juce::AudioBuffer<float>& b, int channels, int samples, float bound, float& worst)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
            {
                const float x = b.getSample (ch, i);
                if (! std::isfinite (x))
                {
                    worst = x;
                    return false;
                }
                worst = std::max (worst, std::abs (x));
            }
        return worst <= bound;
    }

    // Processes `seconds` of the voice in blocks from nextBlock(); false on a non-finite or
    // out-of-bound sample (the limiter's 0.98 times the master gain).
    template <typename NextBlock>
    bool run (juce::AudioPluginInstance& p, double rate, double seconds, NextBlock&& nextBlock, float& worst,
              const std::function<void (juce::AudioBuffer<float>&, int)>& fill = {},
              const std::function<void (const juce::AudioBuffer<float>&, int)>& observe = {})
    {
        auto voice = SungVowel::phrase (rate);
        const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        juce::AudioBuffer<float> storage (channels, 8192);
        juce::MidiBuffer midi;
        // The master gain ramps from value to value: the largest seen bounds it,
        // starting from the default 0 dB the plug-in may still be ramping from.
        auto* masterParameter = ownParameter (p, params::master);
        auto masterGain = [masterParameter]
        {
            constexpr auto range = params::table[params::master];
            return std::pow (10.0f, (range.minimum + (range.maximum - range.minimum) * masterParameter->getValue()) / 20.0f);
        };
        float master = std::max (1.0f, masterGain());
        for (long done = 0, total = (long) (seconds * rate); done < total;)
        {
            const int n = std::min (nextBlock(), 8192);
            master = std::max (master, masterGain());
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, n);
            for (int i = 0; i < n; ++i)
            {
                const auto x = (float) voice.next();
                for (int ch = 0; ch < channels; ++ch)
                    block.setSample (ch, i, x);
            }
            if (fill)
                fill (block, n);
            {
                const juce::ScopedLock audioCallback (p.getCallbackLock());   // held by a host's audio callback
                p.processBlock (block, midi);
            }
            if (observe)
                observe (block, n);
            if (! allFinite (block, p.getTotalNumOutputChannels(), n, 0.98f * master + 1e-5f, worst))
                return false;
            done += n;
        }
        return true;
    }

    void identity (Report& report, Host& host)
    {
        juce::String error;
        auto p = host.load (48000, 512, error);
        const auto prefix = host.name + " identity: ";
        report.check (p != nullptr, prefix + "loads", error);
        if (p == nullptr)
            return;

        Halvorine reference;
        report.check (p->getName() == "Halvorine", prefix + "name", p->getName());
        // Both formats' wrappers add their bypass switch: last in VST3, first in LV2. An LV2 host
        // orders the parameters by symbol and shows plain numbers, so parameters are matched by
        // name and float texts compared as numbers.
        // A VST3 also has its program change parameter, last.
        const auto& params = p->getParameters();
        const int first = host.format == Format::lv2 ? 1 : 0;
        const int expectedCount = numParameters + (host.format == Format::vst3 ? 2 : 1);
        report.check (params.size() == expectedCount,
                      prefix + juce::String (numParameters) + " parameters, the wrapper's bypass" + (host.format == Format::vst3 ? " and program change" : ""),
                      juce::String (params.size()));

        bool namesMatch = params.size() == expectedCount, defaultsMatch = namesMatch, textsMatch = namesMatch;
        juce::String detail;
        for (int i = 0; namesMatch && i < numParameters; ++i)
        {
            auto* hosted = params[first + i];
            const int index = indexOfName (hosted->getName (64));
            if (index >= numParameters || (host.format == Format::vst3 && index != i))
            {
                namesMatch = false;
                detail = "unexpected " + hosted->getName (64);
                break;
            }

            auto* ours = dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[index]);
            if (std::abs (hosted->getDefaultValue() - ours->getDefaultValue()) > 1e-4f)
            {
                defaultsMatch = false;
                detail << " default of " << names[(size_t) index];
            }
            const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (ours) != nullptr;
            for (float v : { 0.0f, ours->getDefaultValue(), 1.0f })
            {
                const auto theirs = hosted->getText (v, 64).trim(), expected = ours->getText (v, 64).trim();
                const bool same = isChoice || host.format == Format::vst3
                                    ? theirs == expected
                                    : std::abs (theirs.getFloatValue() - ours->convertFrom0to1 (v)) < 0.051f;
                if (! same)
                {
                    textsMatch = false;
                    detail << " text of " << names[(size_t) index] << " at " << v << ": " << theirs;
                }
            }
        }
        report.check (namesMatch, prefix + "parameter names" + (host.format == Format::vst3 ? " in order" : ""), detail);
        report.check (defaultsMatch, prefix + "parameter defaults", detail);
        report.check (textsMatch, prefix + "value texts at both ends and the default", detail);
        report.check (! p->acceptsMidi() && ! p->producesMidi(), prefix + "no MIDI");
        report.check (p->getLatencySamples() == 0, prefix + "latency 0", juce::String (p->getLatencySamples()));
        if (host.format == Format::vst3)
            report.check (std::isinf (p->getTailLengthSeconds()), prefix + "tail infinite", juce::String (p->getTailLengthSeconds()));
    }

    // The factory presets in the host's own program list, by name (a VST3 in the plug-in's order,
    // an LV2 host in its own). Choosing each sets its fourteen values in the plug-in (as the
    // state the host then saves holds them); an LV2 host shows them too, from the values the
    // plug-in reports. (JUCE's VST3 host updates its view of a parameter only when the
    // plug-in's controller edits it on the plug-in's own message thread, while a program change
    // reaches the plug-in from the host's thread and its values are reported with the next
    // process call, which this host hands back to the controller alone.)
    void presets (Report& report, Host& host)
    {
        const auto prefix = host.name + " presets: ";
        juce::String error;
        auto p = host.load (48000, 512, error);
        if (p == nullptr)
            return report.check (false, prefix + "load", error);

        juce::StringArray listed, expected;
        for (int i = 0; i < p->getNumPrograms(); ++i)
            listed.add (p->getProgramName (i));
        for (const auto& preset : factoryPresets)
            expected.add (preset.name);
        if (host.format == Format::lv2)
        {
            listed.sort (false);
            expected.sort (false);
        }
        report.check (listed == expected, prefix + "the program list names the " + juce::String (expected.size()) + " factory presets",
                      listed.joinIntoString (", "));
        if (listed != expected)
            return;

        Halvorine reference;
        juce::String held, shown;
        for (int i = 0; i < p->getNumPrograms(); ++i)
        {
            const auto& preset = *std::find_if (factoryPresets.begin(), factoryPresets.end(),
                                                [&] (const auto& f) { return p->getProgramName (i) == f.name; });
            p->setCurrentProgram (i);
            float worst = 0;
            run (*p, 48000, 0.01, [] { return 256; }, worst);   // an LV2 reports the values from its process calls

            juce::MemoryBlock saved;
            p->getStateInformation (saved);
            const SavedState state (saved);
            Halvorine restored;
            if (state.found())
                restored.setStateInformation (state.pluginBytes().getData(), (int) state.pluginBytes().getSize());
            else
                held << preset.name << ": no plug-in state in the host's; ";

            for (int k = 0; k < numParameters; ++k)
            {
                auto* ours = dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[k]);
                const auto want = ours->convertTo0to1 (preset.values[(size_t) k]);
                const auto inPlugin = restored.getParameters()[k]->getValue();
                if (state.found() && std::abs (inPlugin - want) > 1e-4f)
                    held << preset.name << ": " << names[(size_t) k] << " " << inPlugin << " not " << want << "; ";
                const auto inHost = ownParameter (*p, k)->getValue();
                if (host.format == Format::lv2 && std::abs (inHost - want) > 1e-4f)
                    shown << preset.name << ": " << names[(size_t) k] << " " << inHost << " not " << want << "; ";
            }
        }
        report.check (held.isEmpty(), prefix + "choosing each sets its fourteen values in the plug-in", held);
        if (host.format == Format::lv2)
            report.check (shown.isEmpty(), prefix + "and the host shows them", shown);
    }

    void busLayouts (Report& report, Host& host)
    {
        const auto prefix = host.name + " buses: ";
        using Set = juce::AudioChannelSet;
        struct Case { Set in, out; bool accepted; };
        std::vector<Case> cases;
        if (host.format == Format::vst3)
            cases = { { Set::mono(), Set::mono(), true }, { Set::mono(), Set::stereo(), true },
                      { Set::stereo(), Set::mono(), true }, { Set::stereo(), Set::stereo(), true },
                      { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::quadraphonic(), false },
                      // A VST3 host may switch any bus off and the plug-in may not refuse: the
                      // wrapper keeps the processor's layout and hands it silence for it.
                      { Set::disabled(), Set::stereo(), true }, { Set::stereo(), Set::disabled(), true } };
        else   // an LV2 has fixed ports: the stereo pair
            cases = { { Set::stereo(), Set::stereo(), true } };

        for (const auto& c : cases)
        {
            juce::String error;
            auto p = host.load (48000, 256, error);
            if (p == nullptr)
            {
                report.check (false, prefix + "load", error);
                return;
            }
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            p->releaseResources();
            const bool accepted = p->setBusesLayout (layout);
            bool processed = true;
            float worst = 0;
            if (accepted)
            {
                p->prepareToPlay (48000, 256);
                processed = run (*p, 48000, 0.5, [] { return 256; }, worst);
            }
            auto describe = [] (const Set& set) { return set.isDisabled() ? juce::String ("switched off") : set.getDescription(); };
            const auto what = describe (c.in) + " in, " + describe (c.out) + " out";
            report.check (accepted == c.accepted && processed,
                          prefix + what + (c.accepted ? " accepted and processed" : " refused"),
                          accepted ? "peak " + juce::String (worst) : "refused");
        }
    }

    void processing (Report& report, Host& host, juce::int64 seed)
    {
        const auto prefix = host.name + " processing: ";
        std::mt19937 random ((unsigned) seed);
        for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            // Prepared for the largest block sent: a plug-in host may not exceed it.
            juce::String error;
            auto p = host.load (rate, 4096, error);
            if (p == nullptr)
            {
                report.check (false, prefix + "load at " + juce::String (rate), error);
                continue;
            }
            bool ok = true;
            float worst = 0;
            for (int block : { 1, 16, 64, 256, 512, 1024, 4096 })
                ok = ok && run (*p, rate, block == 1 ? 0.05 : 0.25, [block] { return block; }, worst);
            ok = ok && run (*p, rate, 0.5, [&random] { return 1 + (int) (random() % 4096); }, worst);   // a new size every call
            report.check (ok, prefix + juce::String (rate, 0) + " Hz, every block size and random sizes", "peak " + juce::String (worst));
        }

        juce::String error;
        auto p = host.load (44100, 512, error);
        if (p != nullptr)
        {
            float worst = 0;
            p->prepareToPlay (96000, 512);   // again, at a new rate, without releaseResources
            const bool ok = run (*p, 96000, 0.5, [] { return 512; }, worst);
            report.check (ok, prefix + "prepareToPlay again at a new rate", "peak " + juce::String (worst));
        }

        p = host.load (48000, 512, error);
        if (p != nullptr)
        {
            float worst = 0;
            const bool ok = run (*p, 48000, 0.5, [] { return 4096; }, worst);
            report.check (ok && worst > 0.0f, prefix + "blocks of 4096 after preparing for 512", "peak " + juce::String (worst));
        }
    }

    void automation (Report& report, Host& host, juce::int64 seed)
    {
        const auto prefix = host.name + " automation: ";
        juce::String error;
        auto p = host.load (48000, 512, error);
        if (p == nullptr)
            return report.check (false, prefix + "load", error);

        std::mt19937 random ((unsigned) seed + 1);
        std::vector<juce::AudioProcessorParameter*> moving;
        for (int i = 0; i < numParameters; ++i)
            moving.push_back (ownParameter (*p, i));
        int chunk = 0;
        float worst = 0;
        constexpr auto masterRange = params::table[params::master];
        // Every 32 samples every parameter moves: random values, both ends, choices stepped in turn.
        const bool ok = run (*p, 48000, 3.0, [&]
        {
            for (size_t i = 0; i < moving.size(); ++i)
            {
                const int steps = moving[i]->getNumSteps();
                float v = (float) (random() % 1001) / 1000.0f;
                if (chunk % 7 == 0) v = 0.0f;
                if (chunk % 11 == 0) v = 1.0f;
                if (i >= (size_t) params::firstChoice && steps > 1 && steps < 100)
                    v = (float) (chunk % steps) / (float) (steps - 1);
                if (i == (size_t) params::master)   // at most 0 dB: the bound stays 0.98
                    v = std::min (v, -masterRange.minimum / (masterRange.maximum - masterRange.minimum));
                moving[i]->setValue (v);
            }
            ++chunk;
            return 32;
        }, worst);
        report.check (ok, prefix + "every parameter every 32 samples, both ends, every choice", "peak " + juce::String (worst));
    }

    std::vector<float> values (juce::AudioPluginInstance& p)
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back (param->getValue());
        return v;
    }

    void state (Report& report, Host& host, juce::int64 seed)
    {
        const auto prefix = host.name + " state: ";
        juce::String error;
        auto a = host.load (48000, 512, error);
        auto b = host.load (48000, 512, error);
        if (a == nullptr || b == nullptr)
            return report.check (false, prefix + "load", error);

        std::mt19937 random ((unsigned) seed + 2);
        // A program chosen first (a VST3 saves it, and its host shows it as a parameter), then
        // every value moved off it.
        const int program = 1 + (int) (random() % (unsigned) (a->getNumPrograms() - 1));
        a->setCurrentProgram (program);
        float worst = 0;
        run (*a, 48000, 0.01, [] { return 256; }, worst);   // as a host keeps processing
        // Values on each parameter's own grid (0.1 steps, whole indices), so what the plug-in
        // snaps to is what was sent.
        Halvorine reference;
        for (int i = 0; i < numParameters; ++i)   // the plug-in's own parameters, not a wrapper's bypass
        {
            const int index = indexOfName (ownParameter (*a, i)->getName (64));
            if (index >= numParameters)
                return report.check (false, prefix + "unexpected parameter " + ownParameter (*a, i)->getName (64));
            const auto range = dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[index])->getNormalisableRange();
            const float real = range.snapToLegalValue (range.start + (range.end - range.start) * (float) (random() % 1001) / 1000.0f);
            ownParameter (*a, i)->setValueNotifyingHost (range.convertTo0to1 (real));
        }
        run (*a, 48000, 0.01, [] { return 256; }, worst);   // a VST3 hands parameter changes over in process calls
        juce::MemoryBlock saved, again;
        a->getStateInformation (saved);
        b->setStateInformation (saved.getData(), (int) saved.getSize());
        run (*b, 48000, 0.01, [] { return 256; }, worst);   // an LV2 reports restored values from its process calls
        b->getStateInformation (again);
        const auto va = values (*a), vb = values (*b);
        bool same = va.size() == vb.size();
        juce::String differences;
        for (size_t i = 0; same && i < va.size(); ++i)
            if (std::abs (va[i] - vb[i]) >= 1e-5f)
                differences << a->getParameters()[(int) i]->getName (64) << " " << va[i] << " -> " << vb[i] << "; ";
        same = same && differences.isEmpty();
        report.check (same, prefix + "a fresh instance restores identical values, the program's among them", differences);
        report.check (saved == again, prefix + "and saves identical bytes");

        // Damaged blobs: ignored or clamped, never a crash, never a value out of range. Only the
        // plug-in's own state is damaged: a host wraps it (JUCE's VST3 host in XML, an LV2 host in
        // Turtle), and a broken wrapping is the host's parser's business.
        const SavedState original (saved);
        if (! original.found())
            return report.check (false, prefix + "find the plug-in's state in the host's state");
        const juce::String foreign = "<?xml version=\"1.0\"?><SETTINGS volume=\"11\"/>";
        bool sane = true;
        for (int round = 0; round < 2000 && sane; ++round)
        {
            juce::MemoryBlock blob = original.pluginBytes();
            auto* bytes = static_cast<unsigned char*> (blob.getData());
            const size_t size = blob.getSize();
            switch (round % 7)
            {
                case 0: blob.setSize (random() % size); break;                                           // truncated
                case 1: for (int k = 0; k < 8; ++k) bytes[random() % size] ^= (unsigned char) (1u << (random() % 8)); break;
                case 2: bytes[random() % std::min<size_t> (size, 16)] ^= 0xff; break;                    // magic and lengths
                case 3: blob = juce::MemoryBlock (foreign.toRawUTF8(), foreign.getNumBytesAsUTF8()); break;
                case 4: for (size_t k = 0; k + 8 < size; ++k) if (bytes[k] == 'v' && bytes[k + 1] == 'a') bytes[k + 8] = 'x'; break;
                case 5: for (int k = 0; k < 8 && size > 40; ++k) bytes[size - 40 + random() % 40] = (unsigned char) random(); break;   // the tail a wrapper may add
                default: for (int k = 0; k < 4; ++k) bytes[random() % size] = (unsigned char) random(); break;
            }
            blob = original.wrap (blob);
            const auto before = values (*b);
            b->setStateInformation (blob.getData(), (int) blob.getSize());
            const auto after = values (*b);
            for (float v : after)
                sane = sane && std::isfinite (v) && v >= 0.0f && v <= 1.0f;
            if (round % 7 == 3 && after != before)   // foreign XML is rejected whole
            {
                sane = false;
                report.check (false, prefix + "foreign XML changed a value");
            }
        }
        report.check (sane, prefix + "2000 damaged blobs ignored or clamped");
    }

    double rms (const juce::AudioBuffer<float>& b, int n)
    {
        double sum = 0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
        return std::sqrt (sum / std::max (1, n * b.getNumChannels()));
    }

    // A burst one second in; then the longest tail (10 s) and a second to spare; then two
    // seconds whose level must match a twin that never saw the burst. Some engines draw random
    // numbers, so levels are compared, not samples.
    void faults (Report& report, Host& host)
    {
        const auto prefix = host.name + " faults: ";
        struct Burst { const char* what; float value; bool square; };
        for (auto burst : { Burst { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                            Burst { "infinity", std::numeric_limits<float>::infinity(), false },
                            Burst { "denormals", 1e-40f, false }, Burst { "full-scale square", 1.0f, true } })
        {
            juce::String error;
            auto p = host.load (48000, 512, error), twin = host.load (48000, 512, error);
            if (p == nullptr || twin == nullptr)
                return report.check (false, prefix + "load", error);

            float worst = 0, twinWorst = 0;
            long position = 0;
            bool ok = run (*p, 48000, 12.1, [] { return 512; }, worst, [&] (juce::AudioBuffer<float>& b, int n)
            {
                for (int i = 0; i < n; ++i, ++position)
                    if (position >= 48000 && position < 48000 + 4800)   // 100 ms, one second in
                        for (int ch = 0; ch < b.getNumChannels(); ++ch)
                            b.setSample (ch, i, burst.square ? ((position / 40) % 2 == 0 ? burst.value : -burst.value) : burst.value);
            });
            ok = run (*twin, 48000, 12.1, [] { return 512; }, twinWorst) && ok;

            double energy[2] = {};
            float after = 0;
            for (int k = 0; k < 2; ++k)
                ok = run (k == 0 ? *p : *twin, 48000, 2.0, [] { return 512; }, after, {},
                          [&energy, k] (const juce::AudioBuffer<float>& b, int n) { const double r = rms (b, n); energy[k] += n * r * r; })
                     && ok;
            const double difference = 10 * std::log10 ((energy[0] + 1e-20) / (energy[1] + 1e-20));
            ok = ok && energy[1] > 0 && std::abs (difference) < 1.5;
            report.check (ok, prefix + juce::String (burst.what) + " burst: finite, bounded, as before after the longest tail",
                          juce::String (difference, 2) + " dB against the twin");
        }
    }

    // Runs f on the message thread and waits for it.
    void onMessageThread (std::function<void()> f)
    {
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* g) -> void*
        {
            (*static_cast<std::function<void()>*> (g))();
            return nullptr;
        }, &f);
    }
    // The process's resident memory in megabytes.
    double residentMegabytes()
    {
        long pages = 0, resident = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (statm);
        }
        return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    // Ten minutes of audio as fast as it runs, a mode and the levels changing every ten
    // seconds and a factory preset chosen every minute: output finite and bounded, a second of
    // audio costing no more in the last minute than in the first, and the resident memory no
    // larger before the last minute (where the twin below joins) than after the first. The
    // last minute replays the first
    // minute's settings, and a fresh twin plays that first minute alongside, second for second
    // in turn, so a busy machine slows both alike: the soaked instance's cost over the twin's,
    // second by second, must stay near one (median).
    void soak (Report& report, Host& host, juce::int64 seed, int seconds)
    {
        const auto prefix = host.name + " soak: ";
        juce::String error;
        auto p = host.load (48000, 512, error);
        if (p == nullptr)
            return report.check (false, prefix + "load", error);

        std::mt19937 random;
        auto setRandomly = [&random] (juce::AudioPluginInstance& instance, int index)
        {
            auto* parameter = ownParameter (instance, index);
            const int steps = index >= params::firstChoice ? parameter->getNumSteps() : 1001;
            parameter->setValue ((float) (random() % (unsigned) steps) / (float) (steps - 1));
        };
        // Second `second` of minute pattern `pattern`: the levels and choices set at the start
        // of the minute, then one choice and the levels every ten seconds, and a factory preset
        // at the half minute.
        auto settle = [&] (juce::AudioPluginInstance& instance, int pattern, int second)
        {
            if (second == 30)
                instance.setCurrentProgram ((int) ((seed + pattern) % instance.getNumPrograms()));
            if (second == 0)
            {
                random.seed ((unsigned) (seed + 4 + pattern));
                for (int index = params::firstLevel; index < numParameters; ++index)
                    setRandomly (instance, index);
            }
            if (second % 10 == 0)
            {
                setRandomly (instance, params::firstChoice + (pattern * 6 + second / 10) % params::numChoices);   // the choices in turn
                for (int level = 2; level <= 6; ++level)
                    setRandomly (instance, level);
            }
        };
        bool ok = true;
        float worst = 0;
        auto oneSecond = [&] (juce::AudioPluginInstance& instance)
        {
            const auto start = std::chrono::steady_clock::now();
            ok = run (instance, 48000, 1.0, [] { return 512; }, worst) && ok;
            return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        };

        const int soloSeconds = std::max (0, seconds - 60);
        double residentAfterAMinute = 0;
        for (int second = 0; second < soloSeconds && ok; ++second)
        {
            settle (*p, second / 60, second % 60);
            oneSecond (*p);
            if (second == 59)
                residentAfterAMinute = residentMegabytes();
        }

        const double residentAtTheEnd = residentMegabytes();   // before the twin adds its own
        auto twin = host.load (48000, 512, error);
        if (twin == nullptr)
            return report.check (false, prefix + "load the twin", error);
        std::vector<double> ratios;
        double soaked = 0, fresh = 0;
        for (int second = 0; second < std::min (60, seconds) && ok; ++second)
        {
            const auto state = random;
            settle (*p, 0, second);
            random = state;   // the twin draws the same settings
            settle (*twin, 0, second);
            const double a = oneSecond (*p), b = oneSecond (*twin);
            soaked += a;
            fresh += b;
            ratios.push_back (a / b);
        }
        std::nth_element (ratios.begin(), ratios.begin() + (long) ratios.size() / 2, ratios.end());
        const double ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        // A megabyte or two of slack: the allocator's own bookkeeping.
        const bool flatMemory = residentAfterAMinute == 0 || residentAtTheEnd <= residentAfterAMinute + 2;
        report.check (ok && ! ratios.empty() && ratio <= 1.25 && flatMemory,
                      prefix + juce::String (seconds / 60.0, 1) + " minutes, modes, presets and levels cycling: finite, bounded, no build-up of work or memory",
                      "ms per second of audio in the last minute: " + juce::String (soaked / (double) ratios.size(), 1)
                          + ", a fresh twin's first minute alongside: " + juce::String (fresh / (double) ratios.size(), 1)
                          + " (median ratio " + juce::String (ratio, 2) + "); resident memory after the first minute "
                          + (residentAfterAMinute == 0 ? juce::String ("-") : juce::String (residentAfterAMinute, 1)) + " MB, before the last minute "
                          + juce::String (residentAtTheEnd, 1) + " MB; peak " + juce::String (worst));
    }

    void realTime (Report& report, Host& host)
    {
        juce::String error;
        auto p = host.load (48000, 512, error);
        if (p == nullptr)
            return report.check (false, host.name + " real time: load", error);
        auto voice = SungVowel::phrase (48000);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        long count = 0;
        for (int b = 0; b < 300; ++b)   // about three seconds, the first fifty blocks uncounted
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto x = (float) voice.next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            if (b % 10 == 0)
                ownParameter (*p, b % numParameters)->setValue (0.3f);   // automation on the way, as hosts send it
            const long n = allocations::countDuring ([&] { p->processBlock (buffer, midi); });
            if (b >= 50)
                count += n;
        }
        report.check (count == 0, host.name + " real time: no heap allocation in processBlock", juce::String (count) + " allocations");
    }


    // What hosts do from threads of their own while the audio thread processes: restore a state
    // and choose programs; and several instances prepared and run on several threads at once.
    // Called from a thread of its own while the message thread dispatches, which makes and
    // deletes the instances, as a host's does.
    void concurrent (Report& report, Host& host, juce::int64 seed)
    {
        const auto prefix = host.name + " threads: ";
        juce::String error;
        Instance p;
        onMessageThread ([&] { p = host.load (48000, 512, error); });
        if (p == nullptr)
            return report.check (false, prefix + "load", error);
        std::mt19937 random ((unsigned) seed + 4);
        for (int i = 0; i < numParameters; ++i)
            ownParameter (*p, i)->setValueNotifyingHost ((float) (random() % 1001) / 1000.0f);
        float worst = 0;
        run (*p, 48000, 0.01, [] { return 256; }, worst);
        juce::MemoryBlock saved;
        p->getStateInformation (saved);

        const auto whileProcessing = [&] (const juce::String& what, int steps, const std::function<void (int)>& step)
        {
            std::atomic<bool> running { true };
            bool audioOk = true;
            float peak = 0;
            std::thread audio ([&] { while (running) audioOk = audioOk && run (*p, 48000, 0.05, [] { return 256; }, peak); });
            for (int i = 0; i < steps; ++i)
            {
                step (i);
                juce::Thread::sleep (5);
            }
            running = false;
            audio.join();
            report.check (audioOk, prefix + what + " while another thread processes", "peak " + juce::String (peak));
        };
        whileProcessing ("the state restored 40 times", 40, [&] (int)
        {
            p->setStateInformation (saved.getData(), (int) saved.getSize());
        });
        const int programs = p->getNumPrograms();
        whileProcessing ("every program chosen 4 times", 4 * programs, [&] (int i) { p->setCurrentProgram (i % programs); });
        onMessageThread ([&] { p.reset(); });

        // Made here (a host makes instances on its message thread), prepared and run on four
        // threads at once, each at a rate of its own.
        constexpr int count = 12, threads = 4;
        std::vector<Instance> instances;
        onMessageThread ([&]
        {
            for (int k = 0; k < count && error.isEmpty(); ++k)
                instances.push_back (host.load (48000, 512, error));
        });
        if (! error.isEmpty())
            return report.check (false, prefix + "load " + juce::String (count) + " instances", error);
        std::array<bool, count> ok {};
        std::array<float, count> peaks {};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&, t]
            {
                for (int k = t; k < count; k += threads)
                {
                    auto& instance = *instances[(size_t) k];
                    const double rate = k % 3 == 0 ? 44100 : k % 3 == 1 ? 48000 : 96000;
                    const auto prepare = [&]
                    {
                        instance.releaseResources();
                        instance.setRateAndBufferSizeDetails (rate, 256);
                        instance.prepareToPlay (rate, 256);
                    };
                    // JUCE's LV2 host makes the plug-in's instance anew in prepareToPlay, and its
                    // message thread still updates the one it replaces; LV2 has hosts make
                    // instances one at a time. An LV2 is prepared on the message thread.
                    if (host.format == Format::lv2)
                        onMessageThread (prepare);
                    else
                        prepare();
                    ok[(size_t) k] = run (instance, rate, 0.5, [] { return 256; }, peaks[(size_t) k]);
                }
            });
        for (auto& w : workers)
            w.join();
        const bool allOk = std::all_of (ok.begin(), ok.end(), [] (bool b) { return b; });
        report.check (allOk, prefix + juce::String (count) + " instances prepared and run on " + juce::String (threads) + " threads at once",
                      "peak " + juce::String (*std::max_element (peaks.begin(), peaks.end())));
        onMessageThread ([&] { instances.clear(); });
    }
}

void runBattery (Report& report, Format format, const juce::String& bundle, const juce::String& uri, juce::int64 seed,
                 int soakSeconds, bool soakOnly)
{
    Host host (format, bundle, uri);
    report.check (host.found, host.name + ": the host finds the plug-in in " + bundle);
    if (! host.found)
        return;
    if (soakOnly)
        return soak (report, host, seed, soakSeconds);

    identity (report, host);
    presets (report, host);
    busLayouts (report, host);
    processing (report, host, seed);
    automation (report, host, seed);
    faults (report, host);
    realTime (report, host);
    soak (report, host, seed, soakSeconds);
    state (report, host, seed);   // last: a damaged blob is what is likeliest to bring a plug-in down
}

void runConcurrentChecks (Report& report, Format format, const juce::String& bundle, const juce::String& uri, juce::int64 seed)
{
    std::unique_ptr<Host> host;
    onMessageThread ([&] { host = std::make_unique<Host> (format, bundle, uri); });
    if (host->found)
        concurrent (report, *host, seed);
    onMessageThread ([&] { host.reset(); });
}

// The editor in a real window, as a host shows it: opened and closed 50 times, then again while
// another thread processes and automates. Everything a host does on its message thread is done
// there; needs a display (CI runs under Xvfb).
void runEditorChecks (Report& report, Format format, const juce::String& bundle, const juce::String& uri, juce::int64 seed)
{
    std::unique_ptr<Host> host;
    Instance p;
    juce::String error;
    onMessageThread ([&]
    {
        host = std::make_unique<Host> (format, bundle, uri);
        if (host->found)
            p = host->load (48000, 512, error);
    });
    const auto prefix = host->name + " editor: ";
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return report.check (false, prefix + "a display to open it on", "none: run under xvfb-run");
    if (p == nullptr)
        return report.check (false, prefix + "load", error);
    report.check (p->hasEditor(), prefix + "has one");

    juce::Rectangle<int> bounds;
    auto showAndClose = [&] (int milliseconds)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
        onMessageThread ([&]
        {
            editor.reset (p->createEditorIfNeeded());
            if (editor == nullptr)
                return;
            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->setSize (editor->getWidth(), editor->getHeight());
            window->addAndMakeVisible (*editor);
            window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window->setVisible (true);
        });
        juce::Thread::sleep (milliseconds);   // the message thread draws it meanwhile
        const bool opened = editor != nullptr;
        // Hidden first, deleted once the display has settled: JUCE's window embedding (the LV2
        // host's side) answers a window's configure event with an asynchronous call on itself,
        // which must not outlive it.
        onMessageThread ([&]
        {
            if (editor != nullptr)
                bounds = editor->getBounds();
            if (window != nullptr)
                window->setVisible (false);
        });
        juce::Thread::sleep (100);
        onMessageThread ([&]
        {
            window.reset();
            editor.reset();
        });
        return opened;
    };

    const auto before = values (*p);
    bool opened = true;
    for (int i = 0; i < 50 && opened; ++i)
        opened = showAndClose (20);
    report.check (opened && bounds.getWidth() == HalvorineEditor::width && bounds.getHeight() == HalvorineEditor::height,
                  prefix + "opened and closed 50 times at " + juce::String (HalvorineEditor::width) + " x "
                      + juce::String (HalvorineEditor::height), bounds.toString());
    report.check (values (*p) == before, prefix + "parameters unchanged by opening and closing");

    // Opened while the audio thread processes and moves every parameter every 32 samples.
    std::atomic<bool> running { true };
    bool audioOk = true;
    float worst = 0;
    std::thread audio ([&]
    {
        std::mt19937 random ((unsigned) seed + 3);
        while (running)
            audioOk = audioOk && run (*p, 48000, 0.1, [&]
            {
                for (int i = 0; i < numParameters; ++i)
                    ownParameter (*p, i)->setValue (i == params::master ? 0.8f : (float) (random() % 1001) / 1000.0f);
                return 32;
            }, worst);
    });
    bool openedWhileRunning = true;
    for (int i = 0; i < 10 && openedWhileRunning; ++i)
        openedWhileRunning = showAndClose (150);
    running = false;
    audio.join();
    report.check (openedWhileRunning && audioOk, prefix + "opened 10 times while another thread processes and automates",
                  "peak " + juce::String (worst));

    onMessageThread ([&] { p.reset(); host.reset(); });
}
}
