#pragma once

#include <QStringList>

// The titles with a mnemonic each (an ampersand before the letter that Alt and the letter
// choose), for menu titles and tabs whose texts carry none: the first letter or digit not yet
// taken, word beginnings before the rest. Ampersands of the texts are escaped; a title whose
// letters are all taken gets none.
QStringList withMnemonics(const QStringList &titles);
