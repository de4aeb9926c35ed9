#pragma once

// Makes X's errors non-fatal for this process, as a host does: a display without a window
// manager lacks atoms JUCE names (WM_STATE), and Xlib's own handler ends the process on them.
// (JUCE installs a handler of its own in a standalone app only.)
void ignoreXErrors();
