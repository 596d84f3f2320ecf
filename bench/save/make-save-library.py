#!/usr/bin/python3
"""Makes the library of the save benchmark: for each of MP3, FLAC, Ogg Vorbis and M4A, N copies
of one second of a tone encoded by Debian's encoders (lame with ID3v2 and ID3v1 tags, flac,
oggenc, ffmpeg's AAC encoder), tagged by the encoders themselves, under DIR/<format>/ in
Artist/Album folders of 12 tracks. The same N gives the same files.

usage: make-save-library.py DIR N [--formats mp3,flac,ogg,m4a]
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

# The tone maker of the main library maker, whose file name is no module name.
_spec = importlib.util.spec_from_file_location(
    "make_library", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "make-library.py"))
LIBRARY = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(LIBRARY)

TRACKS_PER_ALBUM = 12
ALBUMS_PER_ARTIST = 4
TAGS = {"title": "A Song", "artist": "Someone", "album": "An Album", "date": "2001",
        "genre": "Rock", "tracknumber": "3"}


def make_tone(folder):
    """One second of a 440 Hz tone at 22.05 kHz mono."""
    return LIBRARY.write_tones(os.path.join(folder, "tone.wav"), 22050, 1, [(440, 8000)])


def encode(fmt, wav, out):
    t = TAGS
    if fmt == "mp3":
        command = ["lame", "--quiet", "-b", "32", "--noreplaygain", "--add-id3v2", "--tt", t["title"],
                   "--ta", t["artist"], "--tl", t["album"], "--ty", t["date"], "--tg", t["genre"],
                   "--tn", t["tracknumber"], wav, out]
    elif fmt == "flac":
        command = ["flac", "-s", "-f", "-o", out] + [f"--tag={k.upper()}={v}" for k, v in t.items()] + [wav]
    elif fmt == "ogg":
        command = ["oggenc", "-Q", "-q", "0", "-o", out, "-t", t["title"], "-a", t["artist"], "-l", t["album"],
                   "-d", t["date"], "-G", t["genre"], "-N", t["tracknumber"], wav]
    elif fmt == "m4a":
        command = ["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "32k",
                   "-metadata", f"title={t['title']}", "-metadata", f"artist={t['artist']}",
                   "-metadata", f"album={t['album']}", "-metadata", f"date={t['date']}",
                   "-metadata", f"genre={t['genre']}", "-metadata", f"track={t['tracknumber']}", out]
    else:
        raise ValueError(fmt)
    subprocess.run(command, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("n", type=int)
    parser.add_argument("--formats", default="mp3,flac,ogg,m4a")
    args = parser.parse_args()
    if args.n < 1:
        sys.exit("N must be at least 1")
    with tempfile.TemporaryDirectory() as scratch:
        wav = make_tone(scratch)
        for fmt in args.formats.split(","):
            source = os.path.join(scratch, "source." + fmt)
            encode(fmt, wav, source)
            for i in range(args.n):
                album = i // TRACKS_PER_ALBUM
                folder = os.path.join(args.dir, fmt, f"Artist {album // ALBUMS_PER_ARTIST:04d}",
                                      f"Album {album:05d}")
                os.makedirs(folder, exist_ok=True)
                shutil.copyfile(source, os.path.join(folder, f"{i % TRACKS_PER_ALBUM + 1:02d} Track.{fmt}"))


if __name__ == "__main__":
    main()
