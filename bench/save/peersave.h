#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "bench/benchoptions.h"

// A one-field change saved beside TagLib's: for each format folder of a library
// (LIBRARY/mp3, LIBRARY/flac, ...), three copies of the files, made anew for each round, which
// sets a new album over one copy as the program does (the folder loaded through the loading
// procedure, the album set in one update, the files saved by the save procedure) on one CPU,
// over another through TagLib's one-field save on the same CPU, and over the third as the
// program does on `threads` CPUs, in an order that alternates from round to round; then a
// second change of the album, to one of the same length, over the same copies (their tags now
// have room: written in place). Prints for each change each one's median time, the CPU time of our saves and the
// ratios measured within a round.
namespace PeerSave {
struct Options {
    QString library;
    QStringList formats{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg"),
                        QStringLiteral("m4a")};
    int rounds = 5;
    int threads = 4;
};

// The exit code: 0 when every file of every round was saved (and the expectations "files"
// and "saved", per format, were met), 1 otherwise; throws when the copies cannot be made.
int run(const Options &options, Bench::Expectations &expected);

// The cost per file of a one-field second change as the number of files grows: for each count,
// the first albums of the library (whole folders, in path order) holding at least that many
// audio files are copied twice; each copy gets a first change untimed (ours, and TagLib's), then
// each round sets an album of the same length over both, ours on one CPU (load, set and save)
// and TagLib's on one CPU in alternating order. Prints per count the milliseconds per file and
// the ratios to TagLib measured within each round, then each count's cost per file to the
// first count's. The exit code as run's ("files" counts the largest count's files).
int runScale(const Options &options, const QList<int> &counts, Bench::Expectations &expected);
} // namespace PeerSave
