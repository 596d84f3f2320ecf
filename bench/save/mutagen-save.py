#!/usr/bin/python3
"""The save benchmark's second yardstick: python3-mutagen sets the album of every file under a
fresh copy of each format folder of DIR (as made by make-save-library.py) and saves it, on one
thread, then sets it again over the files just saved (their tags now have room), ROUNDS times;
prints the median and range of the first and of the second change, and files/s.

usage: mutagen-save.py DIR [--rounds N] [--formats mp3,flac,ogg,m4a]
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

import mutagen


def audio_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, name) for name in names]
    return sorted(found)


def save_all(paths, album):
    for path in paths:
        audio = mutagen.File(path, easy=True)
        audio["album"] = [album]
        audio.save()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--formats", default="mp3,flac,ogg,m4a")
    args = parser.parse_args()
    for fmt in args.formats.split(","):
        source = os.path.join(args.dir, fmt)
        if not os.path.isdir(source):
            sys.exit(f"no folder {source}")
        times = ([], [])
        paths = []
        for r in range(args.rounds):
            with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(args.dir))) as scratch:
                copy = os.path.join(scratch, fmt)
                shutil.copytree(source, copy)
                paths = audio_files(copy)
                # The second album has the first one's length, as in the save benchmark.
                for change, album in enumerate((f"Album {r + 1} of the save benchmark",
                                                f"Album {r + 1} of the save Benchmark")):
                    # On disk before the clock starts, as a user's files are (as the save
                    # benchmark does before each save).
                    os.sync()
                    start = time.perf_counter()
                    save_all(paths, album)
                    times[change].append(time.perf_counter() - start)
        for change, label in enumerate(("first change", "second change")):
            series = sorted(times[change])
            median = series[len(series) // 2]
            print(f"{fmt}: mutagen {label}, {len(paths)} files, median {median:.3f} s"
                  f" ({len(paths) / median:.0f} files/s), range {series[0]:.3f}-{series[-1]:.3f} s")


if __name__ == "__main__":
    main()
