#pragma once

#include <QtGlobal>

// Texts of bench_renamepreview; the arguments in brackets.
enum RenamePreviewBenchTextId : quint32 {
    RenamePreviewBenchUsageTextId = 3217650943u,
    RenamePreviewBenchNoOkButtonTextId = 1740258611u,
    RenamePreviewBenchOkStaysDisabledTextId = 2867403915u,
};
