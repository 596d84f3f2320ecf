#pragma once

#include <QtGlobal>

// Texts of bench_identify; the arguments in brackets.
enum IdentifyBenchTextId : quint32 {
    IdentifyBenchUsageTextId = 1840315273u,
    IdentifyBenchNoTruthTextId = 2968061530u,   // [folder]
    IdentifyBenchNotMadeTextId = 1093867710u,   // [folder, what failed]
    IdentifyBenchRunFailedTextId = 3409911282u, // [folder]
};
