#pragma once

#include <QtGlobal>

// Texts of bench_library; the arguments in brackets.
enum LibraryBenchTextId : quint32 {
    LibraryBenchUsageTextId = 0x8d23a330u,
    LibraryBenchNoFilesTextId = 0x9e4e541du,       // [folder]
    LibraryBenchNoWorkCopyTextId = 0xdb479e0du,    // [folder]
    LibraryBenchCountMismatchTextId = 0x810347d7u, // [phase, arrived, files]
};
