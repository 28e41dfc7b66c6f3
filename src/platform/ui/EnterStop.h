#pragma once
// Enter that no widget of a window took (an editor, a list, a grid, a button that Enter does not
// press) stops at the window. A QDialog gives such an Enter to its default button, and a window
// without one of its own gets the first button of its focus chain as default, often "Zamknij":
// Enter in an editor then closed the window with nothing stored. A focused button that Enter
// presses still takes it, and editors that act on Enter themselves still do.

class QDialog;

namespace tarvo::ui {

void StopEnterAtWindow(QDialog* window);

}  // namespace tarvo::ui
