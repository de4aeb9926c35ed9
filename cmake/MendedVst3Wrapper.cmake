# The VST3 wrapper of this JUCE (7.0.5), compiled from a mended copy made at configure time:
#  - setStateInformation trusts the length stored before its trailing private section; a damaged
#    length reads outside the data and hands the processor a size that wrapped round. The mended
#    copy checks the length against the data first.
#  - the private section holds only the bypass switch; it is recognised byte for byte instead of
#    parsing damaged bytes (a damaged child count or string length can ask for gigabytes).
#  - the per-block input channel mapping is read in place instead of copied (the copy allocated
#    on the audio thread every block).
#  - a host that sends a longer block than it prepared for overran the wrapper's scratch
#    channels; they grow instead.
#  - a parameter change the processor made off the message thread waits in a queue for the next
#    process call, which reports it to the host; a state restored meanwhile left it waiting, so
#    the host was told the value from before the restore (a program chosen from the host's own
#    thread just before a restore, say) and its controller then disagreed with the processor.
#    The queue is emptied when a state is restored: the host reads every restored value from the
#    controller, which reads them from the processor.
#  - a program the host applies through its program parameter (the edit controller, on the host's
#    UI thread) tells the host the program's values as edits (performEdit), on that thread. The
#    wrapper took the host's thread for a foreign one whenever JUCE's messages ran on a thread of
#    the plug-in's own (always, on Linux, until a host opens an editor), and queued the values for
#    the next block's output changes; JUCE's host reads those into its controller alone, so it kept
#    the values from before the program while the processor held the program's (pluginval's state
#    restoration check failed after its automation check had chosen programs).
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_vst3_wrapper)
    _halvorine_mend_paths()
    set (common "${module_path}/juce_audio_processors/format_types/juce_VST3Common.h")

    file (READ "${common}" text)
    _halvorine_mend (text [==[
            const auto mapping = map[busIndex];
]==] [==[
            const auto& mapping = map[busIndex];
]==] "VST3: channel mapping read in place")

    _halvorine_mend (text [==[
    auto getArrayOfWritePointers() { return buffer.getArrayOfWritePointers(); }
]==] [==[
    auto getArrayOfWritePointers() { return buffer.getArrayOfWritePointers(); }

    void ensureLength (int blockSize)
    {
        if (blockSize > buffer.getNumSamples())
            buffer.setSize (buffer.getNumChannels(), blockSize, false, false, true);
    }
]==] "VST3: scratch channels that can grow")

    _halvorine_mend (text [==[
        scratchBuffer.clear();
        channels.clear();
]==] [==[
        scratchBuffer.clear();
        channels.clear();
        // A host that sends a longer block than it prepared for: grow rather than overrun.
        scratchBuffer.ensureLength ((int) data.numSamples);
]==] "VST3: scratch channels as long as the block")
    file (WRITE "${out}/juce_VST3Common.h" "${text}")

    file (READ "${client}/VST3/juce_VST3_Wrapper.cpp" text)
    _halvorine_absolute_utility_includes (text)
    _halvorine_mend (text [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==] [==[
#include "juce_VST3Common.h"
]==] "VST3: mended channel mapping")

    _halvorine_mend (text [==[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]==] [==[
                // Only what writeJucePrivateStateInformation writes is accepted; anything else
                // leaves the bypass as it is.
                for (const bool bypassed : { false, true })
                {
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    MemoryOutputStream expected;
                    privateData.writeToStream (expected);

                    if (expected.getDataSize() == (size_t) sizeInBytes
                         && std::memcmp (expected.getData(), data, expected.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]==] "VST3: private section recognised, not parsed")

    _halvorine_mend (text [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]==] [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A length that reaches outside the data means the section is damaged: then the
                // processor gets the whole data and checks its own part.
                const auto framing = jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size >= framing && privateDataSize <= size - framing)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]==] "VST3: private section length checked")

    _halvorine_mend (text [==[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]==] [==[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));

        // Changes queued before the restore are stale: the restored values are the news.
        comPluginInstance->forAllChangedParameters ([] (Vst::ParamID, float) {});
]==] "VST3: changes queued before a restore dropped")
    _halvorine_mend (text [==[
static thread_local bool inParameterChangedCallback = false;
]==] [==[
static thread_local bool inParameterChangedCallback = false;

// Set while the host's call to the edit controller applies a program: the host calls its
// controller on its UI thread, which need not be the thread JUCE's messages run on here (until a
// host gives the plug-in a run loop with an editor, they run on a thread of the plug-in's own).
static thread_local bool inHostProgramChange = false;
]==] "VST3: a program's values told to the host as edits")

    _halvorine_mend (text [==[
            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);
]==] [==[
            if (programValue != owner.getCurrentProgram())
            {
                const ScopedValueSetter<bool> fromHost { inHostProgramChange, true };
                owner.setCurrentProgram (programValue);
            }
]==] "VST3: a program's values told to the host as edits")

    _halvorine_mend (text [==[
        if (MessageManager::getInstance()->isThisTheMessageThread())
        {
            // NB: Cubase has problems if performEdit is called without setParamNormalized
]==] [==[
        // A program the host applied through the controller: its values are the controller's
        // edits, told to the host on the host's thread as it asked. (Queued for the next block's
        // output changes instead, they reached a host that reads those into its controller alone,
        // and host and processor held different values.)
        if (inHostProgramChange || MessageManager::getInstance()->isThisTheMessageThread())
        {
            // NB: Cubase has problems if performEdit is called without setParamNormalized
]==] "VST3: a program's values told to the host as edits")

    file (WRITE "${out}/juce_VST3_Wrapper.cpp" "${text}")
    file (WRITE "${out}/juce_audio_plugin_client_VST3.cpp"
          "// JUCE's VST3 client, built from the mended wrapper beside this file.\n#include \"juce_VST3_Wrapper.cpp\"\n")
    _halvorine_use_mended_source (juce_audio_plugin_client_VST3 "${out}" DEPENDS
        "${common}" "${client}/VST3/juce_VST3_Wrapper.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
