# JUCE's LV2 host of this JUCE (7.0.5), compiled from a mended copy made at configure time: what
# loads the built LV2 in the project's tests, and the validator's host (cmake/pluginval). An LV2
# whose parameters are patch properties (no control ports; every JUCE plug-in's) receives the
# host's values as patch messages with a run, and tells its own the same way:
#  - a value the host or the plug-in's editor had set but not yet sent was still sent with the run
#    after a state restore or a program, so the restore lost to a value set before it. A restore
#    drops what it supersedes.
#  - after a restore the host showed its old values (it has no other way to learn the restored
#    ones) until the next run told it. A restore is followed by a run of no frames asking for the
#    plug-in's values (patch:Get), the instance activated for it if it was not.
#  - a state saved while the host held values it had not sent yet lacked them: restoring it gave
#    values the host had never shown. They go to the plug-in first (a run of no frames).
#  - it looked for plug-ins in ~/.lv2 and the system's folders even where LV2_PATH was set, so a
#    copy installed there (the same URI, another build) could be the one it loaded. Where LV2_PATH
#    is set, it is where the host looks, as lilv and every other LV2 host do.
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_lv2_host)
    get_target_property (module_path juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (module "${module_path}/juce_audio_processors")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")

    file (READ "${module}/format_types/juce_LV2PluginFormat.cpp" text)
    string (REGEX REPLACE "#include \"(juce_LV2[^\"]+)\"" "#include <juce_audio_processors/format_types/\\1>" text "${text}")

    _halvorine_mend (text [==[
    void clearUiFlags() { needsUiUpdate.clear(); }
]==] [==[
    void clearUiFlags() { needsUiUpdate.clear(); }

    // Values set here that the processor has not been sent yet are not sent.
    void dropProcessorUpdates() { needsProcessorUpdate.clear(); }
]==] "LV2 host: the flags of values not yet sent")

    _halvorine_mend (text [==[
    void postChangedParametersToProcessor (const ParameterWriterUrids helperUrids,
]==] [==[
    void dropUnsentValues() { cache.dropProcessorUpdates(); }

    void postChangedParametersToProcessor (const ParameterWriterUrids helperUrids,
]==] "LV2 host: values not yet sent dropped")

    _halvorine_mend (text [==[
        if (hasThreadSafeRestore || concurrent == ConcurrentWithAudioCallback::no)
        {
            state.restore (*instance, portStateManager);
        }
        else
        {
            const ScopedLock lock (getCallbackLock());
            state.restore (*instance, portStateManager);
        }

        parameterValues.updateFromControlPorts (controlPortStructure);
]==] [==[
        if (concurrent == ConcurrentWithAudioCallback::yes && state.get() != nullptr)
        {
            // The host's restore or program: it supersedes values set before it that the plug-in
            // has not had, and the host learns the plug-in's values at once.
            const ScopedLock lock (getCallbackLock());
            parameterValues.dropUnsentValues();
            instance->uiToProcessor.readAllAndClear ([] (MessageHeader, uint32_t, const void*) {});   // an editor's, likewise
            state.restore (*instance, portStateManager);
            runNoFrames();
        }
        else if (hasThreadSafeRestore || concurrent == ConcurrentWithAudioCallback::no)
        {
            state.restore (*instance, portStateManager);
        }
        else
        {
            const ScopedLock lock (getCallbackLock());
            state.restore (*instance, portStateManager);
        }

        parameterValues.updateFromControlPorts (controlPortStructure);
]==] "LV2 host: a restore supersedes unsent values and is learnt")

    _halvorine_mend (text [==[
    PluginState loadStateWithUri (const String& str)
]==] [==[
    // A run of no frames: it carries the values set here that the plug-in has not had yet, and a
    // request for the plug-in's properties (patch:Get), which the plug-in answers with patch:Set
    // messages that set the values here. Patch properties travel only with a run, so an inactive
    // instance is activated for it and deactivated again. Called with the callback lock held.
    void runNoFrames()
    {
        if (controlPort == nullptr)
            return;

        const auto wasActive = active;
        activate();
        askForValuesWithNextRun = true;
        AudioBuffer<float> noFrames (jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels()), 0);
        MidiBuffer midi;
        processBlockImpl (noFrames, midi);

        if (! wasActive)
            deactivate();
    }

    PluginState loadStateWithUri (const String& str)
]==] "LV2 host: a run of no frames")

    _halvorine_mend (text [==[
    void getStateInformation (MemoryBlock& block) override
    {
        JUCE_ASSERT_MESSAGE_THREAD;
]==] [==[
    void getStateInformation (MemoryBlock& block) override
    {
        JUCE_ASSERT_MESSAGE_THREAD;

        // What the host shows and has not sent yet reaches the plug-in first: the state saved
        // holds the values the host shows.
        {
            const ScopedLock lock (getCallbackLock());
            runNoFrames();
        }
]==] "LV2 host: a state saved holds the values shown")

    _halvorine_mend (text [==[
        parameterValues.postChangedParametersToProcessor (getParameterWriterUrids(), controlPortForge);
]==] [==[
        parameterValues.postChangedParametersToProcessor (getParameterWriterUrids(), controlPortForge);

        if (std::exchange (askForValuesWithNextRun, false) && controlPortForge != nullptr)
        {
            auto mapFeature = instance->symap->getMapFeature();
            lv2_atom_forge_frame_time (controlPortForge, 0);
            lv2_shared::ObjectFrame { controlPortForge, (uint32_t) 0, mapFeature.map (mapFeature.handle, LV2_PATCH__Get) };
        }
]==] "LV2 host: patch:Get with the run")

    _halvorine_mend (text [==[
    bool active { false };
]==] [==[
    bool active { false };
    bool askForValuesWithNextRun { false };
]==] "LV2 host: the request's flag")

    _halvorine_mend (text [==[
      #else
       #if JUCE_64BIT
        if (File ("/usr/lib64/lv2").exists() || File ("/usr/local/lib64/lv2").exists())
]==] [==[
      #else
        // Where LV2_PATH is set, it is where plug-ins are looked for (folders apart by colons).
        if (const auto lv2Path = SystemStats::getEnvironmentVariable ("LV2_PATH", {}); lv2Path.isNotEmpty())
            return FileSearchPath (lv2Path.replaceCharacter (':', ';'));

       #if JUCE_64BIT
        if (File ("/usr/lib64/lv2").exists() || File ("/usr/local/lib64/lv2").exists())
]==] "LV2 host: LV2_PATH")

    file (WRITE "${out}/juce_LV2PluginFormat.cpp" "${text}")

    # The module's source, with its files included from the module's folder and the mended hosts
    # (this one, and the VST3 host of MendedVst3Host.cmake, mended before) in place of the originals.
    file (READ "${module}/juce_audio_processors.cpp" text)
    string (REGEX REPLACE "#include \"([^\"]+)\"" "#include <juce_audio_processors/\\1>" text "${text}")
    _halvorine_mend (text [==[#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>]==]
                          [==[#include "juce_LV2PluginFormat.cpp"]==] "juce_audio_processors: the mended LV2 host")
    _halvorine_mend (text [==[#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>]==]
                          [==[#include "juce_VST3PluginFormat.cpp"]==] "juce_audio_processors: the mended VST3 host")
    file (WRITE "${out}/juce_audio_processors.cpp" "${text}")

    _halvorine_use_mended_source (juce_audio_processors "${out}" DEPENDS
        "${module}/juce_audio_processors.cpp" "${module}/format_types/juce_LV2PluginFormat.cpp"
        "${module}/format_types/juce_VST3PluginFormat.cpp" "${CMAKE_CURRENT_LIST_DIR}/MendedVst3Host.cmake"
        "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
