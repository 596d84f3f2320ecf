#pragma once

#include <QtGlobal>

// Texts of bench_tagread; the arguments in brackets.
enum TagReadBenchTextId : quint32 {
    TagReadBenchUsageTextId = 2751241724u,
    TagReadBenchNoFilesTextId = 1475597571u, // [folder]
};
