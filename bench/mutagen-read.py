#!/usr/bin/python3
"""Times python3-mutagen reading the same files bench_tagread reads: every audio file under DIR
(by its extension), its tags and audio properties as mutagen.File gives them. One untimed pass
warms the page cache; the median of the rounds counts.

usage: mutagen-read.py DIR [--rounds N]
"""
import argparse
import os
import statistics
import sys
import time

import mutagen

EXTENSIONS = (".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".mp4", ".aac", ".wma", ".asf", ".ape",
              ".mpc", ".wv", ".wav", ".aif", ".aiff", ".tta", ".spx")


def read_all(paths):
    errors = 0
    for path in paths:
        try:
            audio = mutagen.File(path)
        except Exception:
            audio = None
        if audio is None:
            errors += 1
            continue
        # Touch what a tagger shows, as the other readers do.
        if audio.tags is not None:
            for _ in audio.tags.items():
                pass
        _ = audio.info.length
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    paths = sorted(os.path.join(root, name) for root, _, names in os.walk(args.dir) for name in names
                   if name.lower().endswith(EXTENSIONS))
    if not paths:
        sys.exit("mutagen-read.py: no audio files under %s" % args.dir)
    errors = read_all(paths)
    seconds = []
    for _ in range(max(1, args.rounds)):
        start = time.perf_counter()
        read_all(paths)
        seconds.append(time.perf_counter() - start)
    median = statistics.median(seconds)
    print("files: %d, errors: %d" % (len(paths), errors))
    print("mutagen, 1 thread: %.3f s median (%.3f-%.3f s over %d rounds), %.0f files/s"
          % (median, min(seconds), max(seconds), len(seconds), len(paths) / median))


if __name__ == "__main__":
    main()
