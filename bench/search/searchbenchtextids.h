#pragma once

#include <QtGlobal>

// Texts of bench_search; the arguments in brackets.
enum SearchBenchTextId : quint32 {
    SearchBenchUsageTextId = 2871410529u,
};
