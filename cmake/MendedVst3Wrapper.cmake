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
    file (WRITE "${out}/juce_VST3_Wrapper.cpp" "${text}")
    file (WRITE "${out}/juce_audio_plugin_client_VST3.cpp"
          "// JUCE's VST3 client, built from the mended wrapper beside this file.\n#include \"juce_VST3_Wrapper.cpp\"\n")
    _halvorine_use_mended_source (juce_audio_plugin_client_VST3 "${out}" DEPENDS
        "${common}" "${client}/VST3/juce_VST3_Wrapper.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
