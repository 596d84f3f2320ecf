#pragma once

#include <QtGlobal>

// Texts of bench_load; the arguments in brackets.
enum LoadBenchTextId : quint32 {
    LoadBenchUsageTextId = 3482014715u,
    LoadBenchNoFilesTextId = 1096392581u, // (folder)
};
