#pragma once

#include <string>
#include <vector>

class TFORM_TRELMIMPORT;

// Shows the main window and imports the price lists named on the command
// line once the window is on screen: the user sees the window at once, its
// grid empty and the import's progress window over it, and the grid fills
// when the import ends (a big list takes seconds). The lists are imported
// in order by importArguments(); nothing is imported when the table could
// not be opened (its error was reported). Should the window not be shown
// on screen (a start minimised), the import starts after a short while.
// The window outlives the event loop that runs the import. UI thread.
void showThenImport(TFORM_TRELMIMPORT& window, std::vector<std::string> arguments);
