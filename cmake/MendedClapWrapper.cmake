# The CLAP wrapper (third_party/clap-juce-extensions: its wrapper source and its header for
# processors), compiled from mended copies made at configure time:
#  - an infinite tail reached the host as 0 ("no tail"): the length in samples was rounded to an
#    int, and infinity became 0, so a host could suspend the plug-in after a silent input and cut
#    off what still sounds. An infinite or too long tail is CLAP's infinite tail (INT32_MAX), 0 or
#    less (or NaN) is 0; before activation, when there is no sample rate, an infinite tail is
#    still told as infinite.
#  - state.load said true whatever became of the state (JUCE's setStateInformation cannot say).
#    A processor may now restore the state itself and say whether it took it; a refused state
#    is reported to the host as not loaded.
#  - a parameter value from the host that is not a number changes nothing (it passed JUCE's
#    clamping as NaN and reached the processor); one outside the range is the nearest end.
#  - a choice (a discrete parameter, reported in its own range 0 … N-1) is stepped, as the other
#    formats show it, not a continuous value between its indices.
#  - the audio ports offer, as configurations a host may choose while the plug-in is inactive,
#    the layouts the processor accepts of stereo → stereo, mono → mono and mono → stereo (the
#    wrapper offered none and always laid the buses out as their defaults), and each port
#    describes the layout it has now.
#  - params.value_to_text gives the value with its unit ("-6.0 dB"), as the other formats show it
#    (CLAP has no field for a unit), and ends the text within the host's buffer (strncpy left it
#    unterminated when the text filled the buffer).
# Each mend names the exact text it replaces; configuring stops unless that text occurs exactly
# once.

include ("${CMAKE_CURRENT_LIST_DIR}/Mend.cmake")

# Call after add_subdirectory of clap-juce-extensions and before clap_juce_extensions_plugin.
function (halvorine_mend_clap_wrapper source_dir)
    set (out "${CMAKE_BINARY_DIR}/mended-clap")
    set (header "include/clap-juce-extensions/clap-juce-extensions.h")
    set (wrapper "src/wrapper/clap-juce-wrapper.cpp")

    file (READ "${source_dir}/${header}" text)
    _halvorine_mend (text [==[
    virtual bool presetLoadFromLocation(uint32_t /*location_kind*/, const char * /*location*/,
                                        const char * /*load_key*/) noexcept
    {
        return false;
    }
]==] [==[
    virtual bool presetLoadFromLocation(uint32_t /*location_kind*/, const char * /*location*/,
                                        const char * /*load_key*/) noexcept
    {
        return false;
    }

    /**
     * A processor that can refuse a state (damaged, or not its own) returns true here and
     * restores the state the host gives in restoreStateFromHost(), returning whether it took it;
     * the host's state.load is told the same. Others are restored through setStateInformation(),
     * which cannot say.
     */
    virtual bool supportsStateLoadVerdict() const noexcept { return false; }
    virtual bool restoreStateFromHost(const void * /*data*/, int /*size*/) noexcept
    {
        return false;
    }
]==] "CLAP wrapper: a state refused")
    file (WRITE "${out}/${header}" "${text}")

    file (READ "${source_dir}/${wrapper}" text)
    _halvorine_mend (text [==[
        if (!isActive())
        {
            jassertfalse;
            return 0;
        }

        return uint32_t(
            juce::roundToIntAccurate((double)sampleRate() * processor->getTailLengthSeconds()));
]==] [==[
        // Any length from INT32_MAX up is CLAP's infinite tail.
        const auto seconds = processor->getTailLengthSeconds();
        if (!(seconds > 0.0))
            return 0;
        if (!isActive()) // no sample rate yet: only an infinite tail can be told
            return std::isinf(seconds) ? (uint32_t)INT32_MAX : 0;

        const auto samples = (double)sampleRate() * seconds;
        return samples >= (double)INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)std::lround(samples);
]==] "CLAP wrapper: an infinite tail")

    _halvorine_mend (text [==[
        // JUCE has no way to report an unstream error; setStateInformation is void
        // So we just have to assume it works.
        processor->setStateInformation(chunkMemory.getData(), (int)chunkMemory.getSize());
]==] [==[
        if (processorAsClapExtensions != nullptr &&
            processorAsClapExtensions->supportsStateLoadVerdict())
        {
            const auto loaded = processorAsClapExtensions->restoreStateFromHost(
                chunkMemory.getData(), (int)chunkMemory.getSize());
            chunkMemory.reset();
            return loaded;
        }

        // JUCE has no way to report an unstream error; setStateInformation is void
        // So we just have to assume it works.
        processor->setStateInformation(chunkMemory.getData(), (int)chunkMemory.getSize());
]==] "CLAP wrapper: a state refused")

    _halvorine_mend (text [==[
        newValue = getNormalisedParameterValue(param, newValue);
]==] [==[
        // Not a number: no change. Outside the range: its nearest end.
        if (std::isnan(newValue))
            return;
        newValue = juce::jlimit(0.0f, 1.0f, getNormalisedParameterValue(param, newValue));
]==] "CLAP wrapper: a parameter value that is not a number")

    _halvorine_mend (text [==[
        if (paramVariant.processorParam->isBoolean())
        {
]==] [==[
        // A choice reported in its own range (0 … N-1) is stepped.
        const bool reportedAsIndices =
            CLAP_USE_JUCE_PARAMETER_RANGES != CLAP_USE_JUCE_PARAMETER_RANGES_OFF &&
            paramVariant.rangedParameter != nullptr && paramVariant.processorParam->isDiscrete();
        if (paramVariant.processorParam->isBoolean() || reportedAsIndices)
        {
]==] "CLAP wrapper: a choice stepped")

    _halvorine_mend (text [==[
        // For now hardcode to stereo out. Fix this obviously.
        const auto bus = processor->getBus(isInput, (int)index);
        const auto busDefaultLayout = bus->getDefaultLayout();
]==] [==[
        // The layout the bus has now: its default, or the one a configuration chose.
        const auto bus = processor->getBus(isInput, (int)index);
        const auto busDefaultLayout = bus->getCurrentLayout();
]==] "CLAP wrapper: the ports' present layout")

    _halvorine_mend (text [==[
    uint32_t audioPortsConfigCount() const noexcept override
    {
        DBG("audioPortsConfigCount CALLED - returning 0");
        return 0;
    }
    bool audioPortsGetConfig(uint32_t /*index*/,
                             clap_audio_ports_config * /*config*/) const noexcept override
    {
        return false;
    }
    bool audioPortsSetConfig(clap_id /*configId*/) noexcept override { return false; }
]==] [==[
    // A processor with one bus each way offers, of stereo → stereo, mono → mono and mono →
    // stereo, the layouts it accepts; the id of each is its index among these three.
    struct PortsConfig
    {
        clap_id id;
        const char *name;
        juce::AudioChannelSet in, out;
    };
    std::vector<PortsConfig> offeredPortsConfigs() const
    {
        std::vector<PortsConfig> offered;
        if (processor->getBusCount(true) != 1 || processor->getBusCount(false) != 1)
            return offered;
        const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
        const PortsConfig all[] = {{0, "Stereo", stereo, stereo},
                                   {1, "Mono", mono, mono},
                                   {2, "Mono in, stereo out", mono, stereo}};
        for (const auto &c : all)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(c.in);
            layout.outputBuses.add(c.out);
            if (processor->checkBusesLayoutSupported(layout))
                offered.push_back(c);
        }
        return offered;
    }
    bool implementsAudioPortsConfig() const noexcept override
    {
        return !offeredPortsConfigs().empty();
    }
    uint32_t audioPortsConfigCount() const noexcept override
    {
        return (uint32_t)offeredPortsConfigs().size();
    }
    bool audioPortsGetConfig(uint32_t index,
                             clap_audio_ports_config *config) const noexcept override
    {
        const auto offered = offeredPortsConfigs();
        if (index >= offered.size())
            return false;
        const auto &c = offered[index];
        config->id = c.id;
        strncpy(config->name, c.name, sizeof(config->name) - 1);
        config->name[sizeof(config->name) - 1] = 0;
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = (uint32_t)c.in.size();
        config->main_input_port_type = c.in.size() == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        config->has_main_output = true;
        config->main_output_channel_count = (uint32_t)c.out.size();
        config->main_output_port_type = c.out.size() == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        return true;
    }
    bool audioPortsSetConfig(clap_id configId) noexcept override
    {
        if (isActive())
            return false;
        for (const auto &c : offeredPortsConfigs())
            if (c.id == configId)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add(c.in);
                layout.outputBuses.add(c.out);
                return processor->setBusesLayout(layout);
            }
        return false;
    }
]==] "CLAP wrapper: mono and stereo configurations")

    _halvorine_mend (text [==[
            auto res = pbi.processorParam->getText((float)value, (int)size);
]==] [==[
            auto res = pbi.processorParam->getText((float)value, (int)size);
            if (const auto unit = pbi.processorParam->getLabel(); unit.isNotEmpty())
                res << " " << unit; // the other formats show it beside the value; CLAP has no field for it
]==] "CLAP wrapper: a value's unit")

    _halvorine_mend (text [==[
        return true;
    }

    bool paramsTextToValue(]==] [==[
        display[size - 1] = 0; // strncpy leaves a text that fills the buffer unterminated
        return true;
    }

    bool paramsTextToValue(]==] "CLAP wrapper: a value's text ended")
    file (WRITE "${out}/${wrapper}" "${text}")

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${source_dir}/${header}" "${source_dir}/${wrapper}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")

    # The targets read the mended copies instead of the originals.
    set (original "${source_dir}/include")
    foreach (target clap_juce_extensions clap_juce_sources)
        foreach (property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
            get_target_property (dirs ${target} ${property})
            if (dirs)
                list (TRANSFORM dirs REPLACE "^${original}$" "${out}/include")
                set_target_properties (${target} PROPERTIES ${property} "${dirs}")
            endif()
        endforeach()
    endforeach()
    get_target_property (sources clap_juce_sources INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE ".*/clap-juce-wrapper\\.cpp$" "${out}/${wrapper}")
    set_target_properties (clap_juce_sources PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
