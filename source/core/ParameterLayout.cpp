/*
 * Walks the parameter table once, in index order, and turns each row into a JUCE choice or float
 * object, so the host sees the parameters in the table's order. The text callbacks those objects
 * keep carry only the row's index and go back to the table on each call. Choice lists come from
 * the same rows, so an entry's position is its parameter value.
 */
#include "ParameterLayout.h"

juce::StringArray params::choices (int index)
{
    const auto& p = table[(size_t) index];
    // The array has room for six entries and unused ones are null, so the count must bound the
    // read: bloom_mode takes five, a float none.
    return juce::StringArray (p.choices.data(), p.numEntries);
}

// Every parameter shows and reads its text through the table, as the page and the renderer do:
// the texts are those JUCE would make of the same range and grid ("-6.0", "Ring Smash").
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int index = 0; index < params::count; ++index)
    {
        const auto& p = params::table[(size_t) index];
        const juce::ParameterID id { p.id, params::versionHint };
        // The index is captured by value because the callbacks outlive this loop.
        const auto textOf = [index] (float value, int length)
        {
            const juce::String shown (params::text (index, value));
            // A length of 0 means no limit, as the choices pass; with 4, "Ring Smash" becomes
            // "Ring".
            return length > 0 ? shown.substring (0, length) : shown;
        };
        const auto valueOf = [index] (const juce::String& text) { return params::valueOfText (index, text.toStdString()); };

        if (p.isChoice())
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, p.name, params::choices (index), (int) p.defaultValue,
                juce::AudioParameterChoiceAttributes()
                    .withStringFromValueFunction ([textOf] (int entry, int) { return textOf ((float) entry, 0); })
                    .withValueFromStringFunction ([valueOf] (const juce::String& text) { return (int) valueOf (text); })));
        }
        else
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id, p.name, juce::NormalisableRange<float> (p.minimum, p.maximum, p.step, p.skew, false), p.defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withLabel (p.unit)
                    .withStringFromValueFunction (textOf)
                    .withValueFromStringFunction (valueOf)));
        }
    }
    return layout;
}
