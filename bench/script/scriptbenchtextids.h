#pragma once

#include <QtGlobal>

// Texts of bench_script; the arguments in brackets.
enum ScriptBenchTextId : quint32 {
    ScriptBenchUsageTextId = 3995837573u,
};
