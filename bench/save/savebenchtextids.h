#pragma once

#include <QtGlobal>

// Texts of bench_save; the arguments in brackets.
enum SaveBenchTextId : quint32 {
    SaveBenchUsageTextId = 2384407183u,
    SaveBenchNoFilesTextId = 1391845785u, // [path]
    SaveBenchCopyFailedTextId = 2914160537u, // [path]
};
