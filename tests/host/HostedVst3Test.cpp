// The built VST3 bundle as JUCE's VST3 host loads it. The wrapper appends a private section to
// the plug-in's state: [plug-in state][int64 0][section][int64 section size]["JUCEPrivateData"].
// A damaged size must neither read outside the data nor lose the plug-in's own state.

#include "support/Vst3Bundle.h"
#include "support/SavedState.h"
#include "core/Halvorine.h"
#include "core/Presets.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }   // JUCE's Linux message loop

namespace
{
    constexpr size_t markerSize = 15;   // "JUCEPrivateData", no terminator

    // Whether two lists of values differ anywhere by more than `tolerance`.
    bool differ (const std::vector<float>& a, const std::vector<float>& b, float tolerance = 1e-5f)
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (std::abs (a[i] - b[i]) > tolerance)
                return true;
        return a.size() != b.size();
    }

    struct HostedVst3 : ::testing::Test
    {
        Vst3Bundle bundle;

        void SetUp() override
        {
            ASSERT_TRUE (bundle.found()) << HALVORINE_VST3_PATH;
        }

        std::unique_ptr<juce::AudioPluginInstance> load (int block = 256)
        {
            juce::String error;
            auto p = bundle.load (48000, block, error);
            EXPECT_NE (p, nullptr) << error;
            return p;
        }

        // Parameter changes reach a VST3 in its process calls.
        static void processABlock (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        }

        // Where a host makes its calls: on its message thread, and from another thread while the
        // message thread runs (as hosts on Linux do, handing changes on from a timer). On Windows,
        // where a VST3 host makes its state calls on the message thread (JUCE's host asserts it),
        // the first alone: from another thread, JUCE's host under wine waits for ever for the
        // message thread, which the plug-in's own messages share there.
       #ifdef _WIN32
        static constexpr bool hostThreads[] { false };
       #else
        static constexpr bool hostThreads[] { false, true };
       #endif

        // Runs `host` here, or on another thread while this one, the message thread, handles
        // messages (the host hands parameter changes to the controller from its own timer then).
        static void runAsHost (bool fromAnotherThread, const std::function<void()>& host)
        {
            if (! fromAnotherThread)
                return host();
            std::atomic<bool> done { false };
            std::thread other ([&] { host(); done = true; });
            while (! done)
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
            other.join();
        }

        static std::vector<float> values (juce::AudioPluginInstance& p)
        {
            std::vector<float> v;
            for (auto* param : p.getParameters())
                v.push_back (param->getValue());
            return v;
        }

        static juce::MemoryBlock save (juce::AudioPluginInstance& p)
        {
            processABlock (p);
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            return saved;
        }

        static void restore (juce::AudioPluginInstance& p, const juce::MemoryBlock& saved)
        {
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            processABlock (p);
        }

        // A saved instance with a mode, a level and the master away from their defaults.
        std::unique_ptr<juce::AudioPluginInstance> changed()
        {
            auto p = load();
            p->getParameters()[1]->setValueNotifyingHost (0.25f);    // Master
            p->getParameters()[3]->setValueNotifyingHost (0.7f);     // Drone Level
            p->getParameters()[9]->setValueNotifyingHost (1.0f);     // Drone Mode
            processABlock (*p);
            return p;
        }
    };

    void setSectionSize (juce::MemoryBlock& bytes, juce::uint64 size)
    {
        std::memcpy (static_cast<char*> (bytes.getData()) + bytes.getSize() - markerSize - 8, &size, 8);
    }

    juce::uint64 sectionSize (const juce::MemoryBlock& bytes)
    {
        juce::uint64 size;
        std::memcpy (&size, static_cast<const char*> (bytes.getData()) + bytes.getSize() - markerSize - 8, 8);
        return size;
    }
}

TEST_F (HostedVst3, theStateEndsInThePrivateSection)
{
    auto p = load();
    const SavedState state (save (*p));
    ASSERT_TRUE (state.found());
    const auto& bytes = state.pluginBytes();
    ASSERT_GT (bytes.getSize(), markerSize + 16);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - markerSize, "JUCEPrivateData", markerSize), 0);
    EXPECT_LT (sectionSize (bytes), bytes.getSize() - markerSize - 16);
}

TEST_F (HostedVst3, aDamagedSectionSizeKeepsThePluginsOwnState)
{
    auto a = changed();
    const auto saved = save (*a);
    const SavedState state (saved);
    ASSERT_TRUE (state.found());
    const auto whole = (juce::uint64) state.pluginBytes().getSize(), real = sectionSize (state.pluginBytes());

    struct Case { const char* what; juce::uint64 size; };
    for (auto c : { Case { "one past the data", whole - markerSize - 15 }, Case { "the whole data", whole },
                    Case { "wraps the 32-bit size round", real + (juce::uint64 (1) << 32) },
                    Case { "negative as an int", real + 0x80000000ull }, Case { "all ones", ~juce::uint64 (0) },
                    Case { "one byte too long", real + 1 }, Case { "zero", 0 } })
    {
        SCOPED_TRACE (c.what);
        auto bytes = state.pluginBytes();
        setSectionSize (bytes, c.size);
        auto b = load();
        restore (*b, state.wrap (bytes));
        EXPECT_EQ (values (*b), values (*a));
    }
}

TEST_F (HostedVst3, theSectionCarriesTheBypassAndDamageLeavesItAlone)
{
    // The wrapper's own switch, after the plug-in's 14 (and before its program change).
    const auto bypassOf = [] (juce::AudioPluginInstance& p)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64).containsIgnoreCase ("bypass"))
                return parameter;
        return p.getParameters().getLast();
    };
    auto a = load();
    auto* bypass = bypassOf (*a);
    ASSERT_TRUE (bypass->getName (64).containsIgnoreCase ("bypass"));
    bypass->setValueNotifyingHost (1.0f);
    const SavedState state (save (*a));
    ASSERT_TRUE (state.found());

    auto b = load();
    restore (*b, state.wrap (state.pluginBytes()));
    EXPECT_EQ (bypassOf (*b)->getValue(), 1.0f);

    // Every byte of the section flipped in turn: never a crash, never a switched bypass.
    const auto& bytes = state.pluginBytes();
    const auto end = bytes.getSize() - markerSize - 8, begin = end - (size_t) sectionSize (bytes);
    for (size_t i = begin; i < end; ++i)
    {
        auto damaged = bytes;
        static_cast<unsigned char*> (damaged.getData())[i] ^= 0xff;
        auto c = load();
        restore (*c, state.wrap (damaged));
        EXPECT_EQ (bypassOf (*c)->getValue(), 0.0f) << "byte " << i - begin;
    }
}

// A host may send a longer block than it prepared for: processed, never written past the
// wrapper's buffers.
TEST_F (HostedVst3, aBlockLongerThanPreparedIsProcessed)
{
    auto p = load (64);
    ASSERT_NE (p, nullptr);

    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    float peak = 0;
    for (int b = 0; b < 12; ++b)
    {
        fillSine (buffer, b * 8192L);
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
            }
    }
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 0.98f);
}

// A host's state-restoration check, as a validator runs it: the state saved with a program
// chosen and a value moved off it; then, one parameter at a time, the parameter set to another
// value and the state restored. Every parameter, the program change included, reads back as
// saved: the restore wins over whatever was set before it. On the message thread, and from
// another thread while the message thread runs (the host hands parameter changes to the
// controller from its own timer then).
TEST_F (HostedVst3, aRestoredStateWinsOverAnyParameterOrProgramSetBeforeIt)
{
    for (const bool fromAnotherThread : hostThreads)
    {
        SCOPED_TRACE (fromAnotherThread ? "from another thread" : "on the message thread");
        auto p = load();
        ASSERT_NE (p, nullptr);
        p->setCurrentProgram (3);                                // Broken Radio
        p->getParameters()[3]->setValueNotifyingHost (0.7f);    // Drone Level, off the program's value
        const auto saved = save (*p);
        restore (*p, saved);   // the host reads every value back from the plug-in
        const auto expected = values (*p);
        ASSERT_EQ (p->getCurrentProgram(), 3);

        std::vector<juce::String> wrong;
        const auto check = [&]
        {
            std::mt19937 random (7);
            for (auto* parameter : p->getParameters())
            {
                parameter->setValue ((float) (random() % 1001) / 1000.0f);
                p->setStateInformation (saved.getData(), (int) saved.getSize());
                processABlock (*p);
                juce::Thread::sleep (fromAnotherThread ? 40 : 0);   // the host's timer has run meanwhile
                processABlock (*p);
                auto now = values (*p);
                // On a loaded machine the host's timer may come later: what it hands on then counts
                // (a value the restore lost stays wrong however long one waits).
                for (int wait = 0; fromAnotherThread && wait < 200 && differ (now, expected); ++wait)
                {
                    juce::Thread::sleep (10);
                    processABlock (*p);
                    now = values (*p);
                }
                for (size_t i = 0; i < now.size(); ++i)
                    if (std::abs (now[i] - expected[i]) > 1e-5f)
                        wrong.push_back (parameter->getName (64) + " set, then " + p->getParameters()[(int) i]->getName (64)
                                         + " " + juce::String (now[i]) + " instead of " + juce::String (expected[i]));
            }
        };
        runAsHost (fromAnotherThread, check);
        for (const auto& w : wrong)
            ADD_FAILURE() << w;
        EXPECT_EQ (p->getCurrentProgram(), 3);
    }
}

// Host and processor hold the same values whatever comes in whichever order: a program chosen
// through the host's program parameter (on the host's message thread, or from another thread,
// which the host hands to the controller from its timer), parameters automated in the same block,
// a state restored just before or just after. The plug-in runs JUCE's messages on a thread of its
// own until a host gives it a run loop (with an editor), so the controller's calls never come on
// it: a program's values were queued for the next block's output changes, which JUCE's host
// passes to the controller alone, and the host kept the values from before the program.
TEST_F (HostedVst3, hostAndProcessorAgreeAfterProgramsAutomationAndRestoresInAnyOrder)
{
    // Values as the parameters mean them (a host may hold a value between two steps: the
    // processor holds the step).
    Halvorine reader;
    const auto meaning = [&] (size_t i, float normalised)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (reader.getParameters()[(int) i]);
        return parameter->getNormalisableRange().snapToLegalValue (parameter->convertFrom0to1 (normalised));
    };
    // The processor's own values: its state read back by a processor of the same code.
    const auto processorValues = [&] (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const SavedState state (saved);
        reader.setStateInformation (state.pluginBytes().getData(), (int) state.pluginBytes().getSize());
        std::vector<float> v;
        for (size_t i = 0; i < params::count; ++i)
            v.push_back (meaning (i, reader.getParameters()[(int) i]->getValue()));
        return v;
    };
    const auto hostValues = [&] (juce::AudioPluginInstance& p)
    {
        std::vector<float> v;
        for (size_t i = 0; i < params::count; ++i)
            v.push_back (meaning (i, p.getParameters()[(int) i]->getValue()));
        return v;
    };
    const auto programParameter = [] (juce::AudioPluginInstance& p) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == "Program")
                return parameter;
        return nullptr;
    };
    const auto programValue = [] (int index) { return (float) index / (float) (factoryPresets.size() - 1); };

    auto reference = load();
    reference->getParameters()[0]->setValueNotifyingHost (0.123f);   // a state away from every program
    reference->getParameters()[10]->setValueNotifyingHost (0.75f);
    const auto restoredState = save (*reference);

    using Step = std::function<void (juce::AudioPluginInstance&)>;
    const Step program = [&] (juce::AudioPluginInstance& p) { programParameter (p)->setValue (programValue (7)); };
    const Step otherProgram = [&] (juce::AudioPluginInstance& p) { programParameter (p)->setValue (programValue (2)); };
    const Step automate = [] (juce::AudioPluginInstance& p)
    {
        for (int i = 0; i < params::count; i += 2)
            p.getParameters()[i]->setValue (0.04f * (float) (i + 1));
    };
    const Step automateAgain = [] (juce::AudioPluginInstance& p)
    {
        for (int i = 0; i < params::count; i += 2)
            p.getParameters()[i]->setValue (1.0f - 0.05f * (float) (i + 1));
    };
    // Automation from a thread of the host's own (its audio or automation thread) while this one
    // is busy: the host holds the values for its timer to hand to the controller.
    const Step automateElsewhere = [&] (juce::AudioPluginInstance& p)
    {
        std::thread other ([&] { automate (p); });
        other.join();
    };
    // JUCE's host restores on its message thread only (as a validator does): from another thread,
    // the restore is handed to the message thread and waited for.
    const Step restore = [&] (juce::AudioPluginInstance& p)
    {
        const auto apply = [&] { p.setStateInformation (restoredState.getData(), (int) restoredState.getSize()); };
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            return apply();
        juce::WaitableEvent applied;
        juce::MessageManager::callAsync ([&] { apply(); applied.signal(); });
        applied.wait();
    };
    const Step block = [] (juce::AudioPluginInstance& p) { processABlock (p); };

    struct Case { const char* what; std::vector<Step> steps; };
    const Case cases[] = {
        { "a program", { program, block } },
        { "automation, then a program, then a block", { automate, program, block } },
        { "a program, then automation, then a block", { program, automate, block } },
        { "a program between blocks of automation", { automate, block, program, automate, block } },
        { "two programs, then a block", { otherProgram, program, block } },
        { "a program, then a restore", { program, restore, block } },
        { "a restore, then a program", { restore, program, block } },
        { "automation, a program and a restore before a block", { automate, program, restore, block } },
        // What is set later wins over what is still waiting for the host's timer.
        { "automation from another thread, then a program", { automateElsewhere, program, block } },
        { "automation from another thread, then the same parameters", { automateElsewhere, automateAgain, block } },
    };

    for (const bool fromAnotherThread : hostThreads)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (fromAnotherThread ? ", from another thread" : ", on the message thread"));
            auto p = load();
            ASSERT_NE (p, nullptr);
            ASSERT_NE (programParameter (*p), nullptr);
            runAsHost (fromAnotherThread, [&]
            {
                for (const auto& step : c.steps)
                    step (*p);
                juce::Thread::sleep (fromAnotherThread ? 60 : 0);   // the host's timer hands on what it holds
                processABlock (*p);
                processABlock (*p);
            });
            for (int i = 0; i < 5; ++i)   // whatever the host's timer still holds
                juce::dispatchNextMessageOnSystemQueue (true);
            auto host = hostValues (*p), processor = processorValues (*p);
            // On a loaded machine the host's timer may come later: what it hands on then counts.
            for (int wait = 0; fromAnotherThread && wait < 200 && differ (host, processor, 1e-4f); ++wait)
            {
                juce::Thread::sleep (10);
                while (juce::dispatchNextMessageOnSystemQueue (true)) {}
                host = hostValues (*p);
                processor = processorValues (*p);
            }
            for (size_t i = 0; i < host.size(); ++i)
                EXPECT_NEAR (host[i], processor[i], 1e-4f) << p->getParameters()[(int) i]->getName (64);
        }
}

// A host that stops processing (setProcessing (false)) and starts again, without deactivating,
// hears the plug-in as it was prepared: Bloom's ten-second line, the Ghost's and the cross-feed
// no longer ring with the voice before. Pitch Evo, whose chords each instance draws at random,
// is turned down; the rest is compared with a fresh instance on the same silence.
TEST_F (HostedVst3, stoppingAndStartingProcessingClearsTheLines)
{
    const auto playing = [this] (bool voiceFirst, bool stopAndStart)
    {
        auto p = load();
        p->getParameters()[5]->setValueNotifyingHost (0.0f);   // Pitch Evo Level
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; voiceFirst && b < 188; ++b)   // a second of voice
        {
            fillSine (buffer, b * 256L);
            p->processBlock (buffer, midi);
        }
        if (stopAndStart)
        {
            struct Visitor : juce::ExtensionsVisitor
            {
                Steinberg::Vst::IAudioProcessor* processor = nullptr;
                void visitVST3Client (const VST3Client& client) override
                {
                    if (auto* component = client.getIComponentPtr())
                        component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
                }
            } visitor;
            p->getExtensions (visitor);
            EXPECT_NE (visitor.processor, nullptr);
            if (visitor.processor != nullptr)
            {
                visitor.processor->setProcessing (false);
                visitor.processor->setProcessing (true);
                visitor.processor->release();
            }
        }
        std::vector<float> heard;
        for (int b = 0; b < 188; ++b)   // a second of silence
        {
            buffer.clear();
            p->processBlock (buffer, midi);
            heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
            heard.insert (heard.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
        }
        return heard;
    };

    const auto restarted = playing (true, true);
    EXPECT_EQ (restarted, playing (false, false));
    EXPECT_NE (restarted, playing (true, false));   // without the stop, the voice still sounds
}
