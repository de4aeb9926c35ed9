#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;   // parameter state and file formats expect it
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
