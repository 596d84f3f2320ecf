#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Times reading a folder tree of audio files as the program reads them (tags and audio
// properties through AudioFile), and the raw I/O any reader needs for the same files.
class ReadBench
{
public:
    struct Pass {
        double seconds = 0.0;
        double cpuSeconds = 0.0; // user and system time of the whole process during the pass
        double queuedSeconds = 0.0; // time the pass's threads were ready to run but had no processor
        int errors = 0;
        qint64 peakKiB = 0; // the process's peak resident memory when the pass ended
        qint64 pageFaults = 0; // minor and major page faults of the process during the pass
    };

    // Every supported file under the folder, sorted.
    static QStringList audioFiles(const QString &folder);
    // Opens each file, reads its first 64 KiB and its last 256 bytes, and closes it.
    static Pass baseline(const QStringList &files, int threads);
    // Reads each file's tags and audio properties through its own AudioFile.
    static Pass read(const QStringList &files, int threads);
    // Runs the work on each file, as the passes above do; false from the work counts an error.
    static Pass custom(const QStringList &files, int threads, const std::function<bool(const QString &)> &work);
    // The largest resident set of the process so far (getrusage); 0 when unknown.
    static qint64 peakMemoryKiB();
    // User and system time the process has used so far.
    static double cpuSeconds();
    // Page faults (minor and major) of the process so far.
    static qint64 pageFaults();
    // What this host charges for the first write to a page of fresh memory, in microseconds:
    // the cost every page a loaded file keeps pays once, which a read that keeps nothing does
    // not. Virtual machines charge far more for it than bare hardware does.
    static double firstTouchMicroseconds();

private:
    template<class Work>
    static Pass run(const QStringList &files, int threads, Work work);
};
