#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The fourteen parameters as JUCE's parameter objects, made from the table: the layout the
// processor's state is built on.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace params
{
    juce::StringArray choices (int index);   // a choice's entries, in index order (empty for a float)
}
