#pragma once

#include <QtGlobal>

// Texts of bench_share; the arguments in brackets.
enum ShareBenchTextId : quint32 {
    ShareBenchUsageTextId = 2741096330u,
    ShareBenchNoEncodingTextId = 1530457718u, // (format)
    ShareBenchNoShareTextId = 3806651092u,    // (why)
};
