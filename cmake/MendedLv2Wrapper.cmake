# The LV2 wrapper of this JUCE (7.0.5), compiled from a mended copy made at configure time:
#  - the scale points of a choice carried normalised values (0, 0.25 … 1) while the parameter
#    declares its plain range (0 … 4): a host that set a choice by its label set another one.
#    They carry the plain values.
#  - a parameter labelled with a unit (dB) declares it, so a host shows it beside the value.
#  - no empty maintainer mailbox (it read as the description file's own address); the version is
#    declared in the manifest too, where hosts compare bundles.
#  - an instance tells the host every parameter's value after instantiation and whenever the
#    host asks (patch:Get); a host showed zeros until something changed.
#  - activate() resets the processor, as the LV2 contract asks (a host's trial run at loading
#    was otherwise never undone); the parameters keep their values.
#  - an instance is destroyed while the plug-in's message thread is held between messages, as
#    JUCE's VST3 wrapper releases its processor: the processor's parameter tree copies the values
#    into itself on a timer on that thread, and a host freeing the instance during that callback
#    freed the tree under it (a crash at unloading, seen under load).
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

function (halvorine_mend_lv2_wrapper)
    _halvorine_mend_paths()

    file (READ "${client}/LV2/juce_LV2_Client.cpp" text)

    # Description: scale points, units, maintainer, version.
    _halvorine_mend (text [==[
                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << value << " ;\n"
]==] [==[
                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);
                    // In the parameter's own units, as its minimum and maximum are.
                    const auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param);
                    const auto plainValue = ranged != nullptr ? ranged->convertFrom0to1 (value) : value;

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << plainValue << " ;\n"
]==] "LV2: scale points in plain values")

    _halvorine_mend (text [==[
            // Avoid writing out loads of scale points for parameters with lots of steps
]==] [==[
            if (const auto unit = getUnitForLabel (param.getLabel()); unit.isNotEmpty())
                os << " ;\n"
                      "\tunits:unit " << unit;

            // Avoid writing out loads of scale points for parameters with lots of steps
]==] "LV2: units")

    _halvorine_mend (text [==[
    static Result writeDspTtl (AudioProcessor& proc, const File& libraryPath)
]==] [==[
    // The LV2 unit of a parameter's label, or nothing.
    static String getUnitForLabel (const String& label)
    {
        static const std::pair<const char*, const char*> units[] {
            { "dB", "units:db" }, { "Hz", "units:hz" }, { "ms", "units:ms" }, { "s", "units:s" }, { "%", "units:pc" }
        };

        for (const auto& [name, unit] : units)
            if (label == name)
                return unit;

        return {};
    }

    static Result writeDspTtl (AudioProcessor& proc, const File& libraryPath)
]==] "LV2: the table of units")

    _halvorine_mend (text [==[
              "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"
              "\t] ;\n"
]==] [==[
           << (String (JucePlugin_ManufacturerEmail).isEmpty()
                   ? String()
                   : String ("\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"))
           << "\t] ;\n"
]==] "LV2: no empty mailbox")

    _halvorine_mend (text [==[
              "\tlv2:binary <" << URL::addEscapeChars (libraryPath.getFileName(), false) << "> ;\n"
              "\trdfs:seeAlso <dsp.ttl> .\n";
]==] [==[
              "\tlv2:binary <" << URL::addEscapeChars (libraryPath.getFileName(), false) << "> ;\n"
              "\tlv2:minorVersion " << getVersionPart (2) << " ;\n"
              "\tlv2:microVersion " << getVersionPart (1) << " ;\n"
              "\trdfs:seeAlso <dsp.ttl> .\n";
]==] "LV2: the version in the manifest")

    _halvorine_mend (text [==[
    static Result writeManifestTtl (AudioProcessor& proc, const File& libraryPath)
]==] [==[
    // A part of the version counted from the end (1: micro, 2: minor), as the description has it.
    static int getVersionPart (int indexFromBack)
    {
        const auto parts = StringArray::fromTokens (JucePlugin_VersionString, ".", "");
        const auto part = parts[parts.size() - indexFromBack];
        return part.isEmpty() ? 0 : part.getIntValue();
    }

    static Result writeManifestTtl (AudioProcessor& proc, const File& libraryPath)
]==] "LV2: the version's parts")

    # Instance: parameter values announced, activate() resetting.
    _halvorine_mend (text [==[
    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
]==] [==[
    // Every parameter's value goes out with the next run, so a host knows them all.
    void announceAll() noexcept
    {
        for (auto* param : legacyParameters)
            stateCache.setValueAndBits ((size_t) param->getParameterIndex(), param->getValue(), newClientValue);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
]==] "LV2: announcing every parameter")

    _halvorine_mend (text [==[
        prepare (sampleRate, (int) maxBlockSize);
    }

    void connect (uint32_t port, void* data)
]==] [==[
        prepare (sampleRate, (int) maxBlockSize);
        parameters.announceAll();
    }

    void connect (uint32_t port, void* data)
]==] "LV2: values announced from the start")

    _halvorine_mend (text [==[
    void connect (uint32_t port, void* data)
    {
        ports.connect ((int) port, data);
    }
]==] [==[
   #if JUCE_LINUX || JUCE_BSD
    // The processor's parameter tree copies the parameter values into itself on a timer, on the
    // message thread. When that thread is this plug-in's own, it is held between messages from
    // here until the processor is gone (the lock is the member destroyed just after it), so the
    // callback never runs on a tree being freed. A host driving the messages itself (an editor
    // open) dispatches them on its own thread, the one that frees the instance.
    ~LV2PluginInstance()
    {
        if (messageThread->isRunning() && ! MessageManager::getInstance()->isThisTheMessageThread())
            heldWhileDestroying.emplace();
    }
   #endif

    void connect (uint32_t port, void* data)
    {
        ports.connect ((int) port, data);
    }
]==] "LV2: the message thread held while an instance is destroyed")

    _halvorine_mend (text [==[
    SharedResourcePointer<MessageThread> messageThread;
   #endif

    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();
]==] [==[
    SharedResourcePointer<MessageThread> messageThread;
    std::optional<MessageManagerLock> heldWhileDestroying;   // released after the processor goes, before the thread stops
   #endif

    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();
]==] "LV2: the lock held while destroying")

    _halvorine_mend (text [==[
#include <fstream>
]==] [==[
#include <fstream>
#include <optional>
]==] "LV2: std::optional")

    _halvorine_mend (text [==[
    void activate() {}
]==] [==[
    // Activation resets all internal state (the host calls this outside run()); the parameters
    // keep their values.
    void activate()
    {
        const ScopedLock lock { processor->getCallbackLock() };
        processor->reset();
    }
]==] "LV2: activate() resets")

    _halvorine_mend (text [==[
            patchSetHelper.processPatchSet (event, Callback { *this });
]==] [==[
            patchSetHelper.processPatchSet (event, Callback { *this });

            // A host asking for the plug-in's properties gets every parameter's value.
            if (event->body.type == mLV2_ATOM__Object || event->body.type == mLV2_ATOM__Blank)
                if (reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == mLV2_PATCH__Get)
                    parameters.announceAll();
]==] "LV2: patch:Get answered")

    _halvorine_mend (text [==[
    X (LV2_PATCH__Set)
    X (LV2_STATE__StateChanged)
]==] [==[
    X (LV2_PATCH__Set)
    X (LV2_PATCH__Get)
    X (LV2_ATOM__Object)
    X (LV2_ATOM__Blank)
    X (LV2_STATE__StateChanged)
]==] "LV2: the URIDs of patch:Get")

    file (WRITE "${out}/juce_LV2_Client.cpp" "${text}")
    file (WRITE "${out}/juce_audio_plugin_client_LV2.cpp"
          "// JUCE's LV2 client, built from the mended wrapper beside this file.\n#include \"juce_LV2_Client.cpp\"\n")
    _halvorine_use_mended_source (juce_audio_plugin_client_LV2 "${out}" DEPENDS
        "${client}/LV2/juce_LV2_Client.cpp" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()
