# JUCE's VST3 host of this JUCE (7.0.5), compiled from a mended copy made at configure time: what
# loads the built VST3 in the project's tests, the host battery and the validator's host
# (cmake/pluginval). Its module's source, which includes the copy, is written with the LV2 host's
# (MendedLv2Host.cmake).
#  - a value set before a state restore could reach the plug-in after it, so the restore lost to a
#    value it superseded. The host keeps the values it has not yet handed to the edit controller
#    (a timer hands them on). A restore handed them on first, and a program among them made the
#    plug-in apply it and tell its values back, which were queued again and handed on after the
#    restore. A restore drops them instead, as the LV2 host drops what it supersedes. (The values
#    not yet handed to the processor stay marked: the next block hands on, for each, the value
#    the restore left here, so the processor holds what the host shows.)
#  - a value set from another thread waits for the timer, while one set on the message thread is
#    handed on at once; a value that waited was handed on after a newer one of the same parameter
#    (the values of a program the plug-in applied meanwhile, say), and the plug-in kept the older
#    value while the host showed the newer. A value handed on at once supersedes those of its
#    parameter still waiting.
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_vst3_host)
    get_target_property (module_path juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (module "${module_path}/juce_audio_processors")
    set (out "${CMAKE_BINARY_DIR}/mended-juce")

    file (READ "${module}/format_types/juce_VST3PluginFormat.cpp" text)
    # Its headers from the module's folder (the mended wrapper's copies lie beside this one).
    string (REGEX REPLACE "#include \"(juce_[^\"]+)\"" "#include <juce_audio_processors/format_types/\\1>" text "${text}")

    _halvorine_mend (text [==[
        if (MessageManager::getInstance()->isThisTheMessageThread())
            controller->setParamNormalized (cache.getParamID (index), value);
        else
            cache.set (index, value);
    }

    void start (Vst::IEditController& controllerIn)
    {
        controller = &controllerIn;
        cache = CachedParamValues { getAllParamIDs (controllerIn) };
        startTimerHz (60);
    }
]==] [==[
        if (MessageManager::getInstance()->isThisTheMessageThread())
        {
            // Newer than any value of this parameter still waiting: those are not handed on.
            superseded[(size_t) index] = waiting[(size_t) index].load();
            controller->setParamNormalized (cache.getParamID (index), value);
        }
        else
        {
            // Counted before it is marked, so that a flush which finds the mark finds the count.
            waiting[(size_t) index].fetch_add (1);
            cache.set (index, value);
        }
    }

    void start (Vst::IEditController& controllerIn)
    {
        controller = &controllerIn;
        cache = CachedParamValues { getAllParamIDs (controllerIn) };
        waiting = std::vector<std::atomic<uint32_t>> (cache.size());
        superseded = std::vector<uint32_t> (cache.size());
        startTimerHz (60);
    }
]==] "VST3 host: a value handed on at once supersedes older ones waiting")

    _halvorine_mend (text [==[
    void flush()
    {
        cache.ifSet ([this] (Steinberg::int32 index, float value)
        {
            controller->setParamNormalized (cache.getParamID (index), value);
        });
    }
]==] [==[
    void flush()
    {
        cache.ifSet ([this] (Steinberg::int32 index, float value)
        {
            if (waiting[(size_t) index].load() != superseded[(size_t) index])
                controller->setParamNormalized (cache.getParamID (index), value);
        });
    }

    // Values not yet handed on are not handed on.
    void drop()
    {
        cache.ifSet ([] (Steinberg::int32, float) {});
    }
]==] "VST3 host: the controller's values not yet handed on dropped")

    _halvorine_mend (text [==[
    CachedParamValues cache;
]==] [==[
    CachedParamValues cache;
    // Per parameter: the values set from other threads so far, and how many of those a value
    // handed on at once had superseded (the message thread's alone).
    std::vector<std::atomic<uint32_t>> waiting;
    std::vector<uint32_t> superseded;
]==] "VST3 host: a value handed on at once supersedes older ones waiting")

    _halvorine_mend (text [==[
        JUCE_ASSERT_MESSAGE_THREAD
        MessageManagerLock lock;

        parameterDispatcher.flush();

        if (auto head = AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        {
]==] [==[
        JUCE_ASSERT_MESSAGE_THREAD
        MessageManagerLock lock;

        if (auto head = AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        {
            // The restore supersedes the values set before it that the controller has not had
            // yet. (Those the processor has not had stay marked: the next block hands them on
            // with the values the restore leaves here, so the processor holds what the host shows.)
            parameterDispatcher.drop();

]==] "VST3 host: a restore supersedes unsent values")

    file (WRITE "${out}/juce_VST3PluginFormat.cpp" "${text}")
endfunction()
