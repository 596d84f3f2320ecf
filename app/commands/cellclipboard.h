#pragma once

// Rectangular blocks of table cells through the system clipboard. Both throw Exception.

// Puts the selected block on the clipboard: the program's own grid of entries, which other
// programs read as TAB-separated text.
void copySelectedCells();
// Lays the clipboard's grid onto the selected cells, repeated over a larger block, as one
// undo step. A grid that does not fit the block a whole number of times changes nothing; a
// column that cannot take every value it gets is left alone and named in a warning.
void pasteClipboardCells();
