#pragma once

#include <QtGlobal>

// The passes the identification's stages make over rows, entries, sections and candidates
// inside their walks over the files, counted on the thread that makes them: a measure of
// their work that a busy machine does not change, for the tests of how it grows with the
// number of files. One addition per inner walk, not per pass.
namespace IdWork {
inline thread_local quint64 passes = 0;
inline void add(qsizetype count)
{
    passes += quint64(count);
}
} // namespace IdWork
