#!/usr/bin/python3
"""Makes the library of the save benchmark: for each of MP3, FLAC, Ogg Vorbis and M4A, N copies
of one second of a tone encoded by Debian's encoders (lame with ID3v2 and ID3v1 tags, flac,
oggenc, ffmpeg's AAC encoder), tagged by the encoders themselves, under DIR/<format>/ in
Artist/Album folders of 12 tracks. The same N gives the same files.

As collections have them (the pictures and lyrics of make-library.py), python3-mutagen adds to
the files of seven albums in eight their album's front cover, to those of every fifth album a
back cover, and to a quarter of the files lyrics, without padding (ID3v2.3 for MP3); --plain
leaves the files as the encoders made them.

usage: make-save-library.py DIR N [--formats mp3,flac,ogg,m4a] [--plain]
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


def add_pictures(path, fmt, pictures, lyrics):
    """The pictures ((type, bytes), ...) and the lyrics (or None) added through python3-mutagen."""
    import mutagen.flac
    import mutagen.id3
    import mutagen.mp4
    import mutagen.oggvorbis
    no_padding = lambda info: 0  # noqa: E731
    if fmt == "mp3":
        tags = mutagen.id3.ID3(path)
        for picture_type, data in pictures:
            tags.add(mutagen.id3.APIC(encoding=0, mime="image/jpeg", type=picture_type,
                                      desc=LIBRARY.description(picture_type).decode(), data=data))
        if lyrics:
            tags.add(mutagen.id3.USLT(encoding=1, lang="eng", desc="", text=lyrics))
        tags.save(path, v2_version=3, padding=no_padding)
        return
    if fmt == "m4a":
        audio = mutagen.mp4.MP4(path)
        if pictures:
            audio["covr"] = [mutagen.mp4.MP4Cover(data, mutagen.mp4.MP4Cover.FORMAT_JPEG) for _, data in pictures]
        if lyrics:
            audio["\xa9lyr"] = [lyrics]
        audio.save(padding=no_padding)
        return
    audio = mutagen.flac.FLAC(path) if fmt == "flac" else mutagen.oggvorbis.OggVorbis(path)
    LIBRARY.add_xiph_pictures(audio, fmt, [(picture_type, "image/jpeg", data) for picture_type, data in pictures])
    if lyrics:
        audio["LYRICS"] = [lyrics]
    # FLAC keeps the padding block its encoder left; Ogg's comment packet has none.
    audio.save() if fmt == "flac" else audio.save(padding=no_padding)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("n", type=int)
    parser.add_argument("--formats", default="mp3,flac,ogg,m4a")
    parser.add_argument("--plain", action="store_true", help="no pictures and no lyrics")
    args = parser.parse_args()
    if args.n < 1:
        sys.exit("N must be at least 1")
    with tempfile.TemporaryDirectory() as scratch:
        wav = make_tone(scratch)
        fronts = [] if args.plain else [LIBRARY.make_cover(scratch, *cover) for cover in LIBRARY.FRONT_COVERS]
        back = None if args.plain else LIBRARY.make_cover(scratch, *LIBRARY.BACK_COVER)
        for fmt in args.formats.split(","):
            source = os.path.join(scratch, "source." + fmt)
            encode(fmt, wav, source)
            for i in range(args.n):
                album = i // TRACKS_PER_ALBUM
                folder = os.path.join(args.dir, fmt, f"Artist {album // ALBUMS_PER_ARTIST:04d}",
                                      f"Album {album:05d}")
                os.makedirs(folder, exist_ok=True)
                path = os.path.join(folder, f"{i % TRACKS_PER_ALBUM + 1:02d} Track.{fmt}")
                shutil.copyfile(source, path)
                if args.plain:
                    continue
                pictures = []
                if album % 8 != 7:
                    pictures.append((3, LIBRARY.album_picture(fronts[album % len(fronts)], album)))
                if album % 5 == 2:
                    pictures.append((4, LIBRARY.album_picture(back, album)))
                lyrics = LIBRARY.lyrics(i) if i % 4 == 1 else None
                if pictures or lyrics:
                    add_pictures(path, fmt, pictures, lyrics)


if __name__ == "__main__":
    main()
