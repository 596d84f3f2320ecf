#!/usr/bin/python3
"""Makes a synthetic music library for the read benchmark: N copies of one small real MP3
(encoded here by lame) under Artist/Album folders of 12 tracks, each with an ordinary ID3v2.3
tag of varied texts (title, artist, album, album artist, track, year, genre, comment; Latin-1
or UTF-16) and, on every other file, an ID3v1 tag at the end. The same N gives the same
library, byte for byte.

As collections have them, the files of seven albums in eight carry their album's front cover,
a JPEG of 30 to 300 KB (made by ffmpeg; each album's bytes its own), those of every fifth
album a back cover of about 40 KB too, and a quarter of the files lyrics of 2 to 8 KB.
--plain leaves pictures and lyrics out (the library of the benchmarks' second row).

With --collection the library is shaped as a real collection is: albums of 8 to 14 tracks
(about 11), each album in one format, 72 % MP3 (ID3v2.3 and ID3v2.4 in turn, ID3v1 on a
third of the files), 16 % FLAC, 8 % M4A and 4 % Ogg Vorbis, three seconds of real encodings
tagged through python3-mutagen with the padding it leaves; eight albums in ten carry a front
cover in every track, a JPEG of 35 to 410 KB or, on one covered album in eight, a PNG near
1 MB (each album's bytes its own); one album in ten has a cover.jpg beside its files (half of
them without pictures in the files); a fifth of the files has lyrics of 2 to 8 KB. With --plain
too, the same library without pictures and lyrics.

With --real FORMAT the files are real encodings instead: three seconds of 44.1 kHz stereo made
once by the format's own encoder (mp3: lame at 128 kbit/s with its Xing header; flac: flac;
ogg: oggenc; m4a: ffmpeg's AAC in MP4, the index in front), then copied and tagged with the same
varied texts (mp3: the ID3v2.3 tag above; flac and ogg: the Vorbis comment written by metaflac
and vorbiscomment; m4a: ffmpeg's MP4 items, the audio copied).

--mixed is another name of --collection.

usage: make-library.py DIR N [--source FILE.mp3] [--real mp3|flac|ogg|m4a] [--plain | --collection]
"""
import argparse
import base64
import concurrent.futures
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

TRACKS_PER_ALBUM = 12
ALBUMS_PER_ARTIST = 4
GENRES = ["Rock", "Jazz", "Classical", "Electronic", "Folk", "Hip-Hop", "Ambient", "Blues"]
WORDS = ["night", "river", "blue", "song", "light", "stone", "morning", "city", "fire", "wind",
         "Straße", "café", "über", "niño", "Ωmega", "東京"]


def write_tones(path, rate, seconds, channels):
    """A WAV file of 16-bit sine tones, one (frequency, amplitude) per channel."""
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<" + "h" * len(channels),
                                           *(int(a * math.sin(2 * math.pi * f * i / rate)) for f, a in channels))
                               for i in range(seconds * rate)))
    return path


def make_source(folder):
    """One second of a 440 Hz tone at 22.05 kHz mono, 32 kbit/s: about 4 KB of MPEG audio."""
    wav = write_tones(os.path.join(folder, "tone.wav"), 22050, 1, [(440, 8000)])
    mp3 = os.path.join(folder, "tone.mp3")
    subprocess.run(["lame", "--quiet", "-b", "32", "--noreplaygain", "-t", wav, mp3], check=True)
    return mp3


def make_real_source(folder, fmt):
    """Three seconds of two tones at 44.1 kHz stereo, encoded untagged by the format's encoder."""
    wav = write_tones(os.path.join(folder, "tones.wav"), 44100, 3, [(440, 8000), (660, 6000)])
    out = os.path.join(folder, "source." + fmt)
    commands = {
        "mp3": ["lame", "--quiet", "-b", "128", "--noreplaygain", wav, out],
        "flac": ["flac", "--silent", "-f", "-o", out, wav],
        "ogg": ["oggenc", "--quiet", "-q", "3", "-o", out, wav],
        "m4a": ["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", "-map_metadata", "-1",
                "-fflags", "+bitexact", out],
    }
    subprocess.run(commands[fmt], check=True, stdin=subprocess.DEVNULL)
    return out


def tag_real(path, fmt, fields, scratch):
    """Tags a copy of the source with the fields through the format's own tool."""
    text = dict(fields["text"])
    values = [("TITLE", text["TIT2"]), ("ARTIST", text["TPE1"]), ("ALBUM", text["TALB"]),
              ("ALBUMARTIST", text["TPE2"]), ("TRACKNUMBER", text["TRCK"]), ("DATE", text["TYER"]),
              ("GENRE", text["TCON"]), ("COMMENT", fields["comment"])]
    if fields.get("lyrics"):
        values.append(("LYRICS", fields["lyrics"]))
    pictures = fields.get("pictures", [])
    if fmt == "flac":
        command = ["metaflac"] + ["--set-tag=%s=%s" % kv for kv in values]
        for picture_type, name, _ in pictures:
            command.append("--import-picture-from=%d|image/jpeg|%s||%s" % (picture_type, description(picture_type).decode(),
                                                                        os.path.join(scratch, name)))
        subprocess.run(command + [path], check=True)
    elif fmt == "ogg":
        # A picture's base64 is longer than one argument may be: the comments go in a file.
        lines = ["%s=%s" % (key, value.replace("\\", "\\\\").replace("\n", "\\n")) for key, value in values]
        for picture_type, _, data in pictures:
            lines.append("METADATA_BLOCK_PICTURE=" + base64.b64encode(flac_picture(picture_type, data)).decode("ascii"))
        comments = path + ".comments"
        with open(comments, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run(["vorbiscomment", "-w", "-e", "-c", comments, path], check=True)
        os.remove(comments)
    elif fmt == "m4a":
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(mp4_with_items(data, values, [data for _, _, data in pictures]))


def flac_picture(picture_type, data):
    """A FLAC PICTURE block's body, as METADATA_BLOCK_PICTURE holds it (the size left to the reader)."""
    mime = b"image/jpeg"
    text = description(picture_type)
    return (struct.pack(">II", picture_type, len(mime)) + mime + struct.pack(">I", len(text)) + text
            + struct.pack(">IIIII", 0, 0, 0, 0, len(data)) + data)


def description(picture_type):
    """A picture's description: none for the front cover; a second picture's must differ in ID3v2."""
    return b"" if picture_type == 3 else b"Back"


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def mp4_with_items(data, values, pictures=()):
    """The file with its movie box's user data replaced by iTunes-style items; ffmpeg puts the
    movie box last, so nothing the chunk offsets point at moves."""
    offset = 0
    moov = None
    while offset + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[offset:offset + 8])
        if size < 8:
            sys.exit("make-library.py: unexpected MP4 layout")
        if kind == b"moov":
            moov = offset
        offset += size
    if moov is None or offset != len(data) or moov + struct.unpack(">I", data[moov:moov + 4])[0] != len(data):
        sys.exit("make-library.py: the movie box is not the last box")
    children = b""
    inner = moov + 8
    while inner < len(data):
        size, kind = struct.unpack(">I4s", data[inner:inner + 8])
        if kind != b"udta":
            children += data[inner:inner + size]
        inner += size
    keys = {"TITLE": b"\xa9nam", "ARTIST": b"\xa9ART", "ALBUM": b"\xa9alb", "ALBUMARTIST": b"aART",
            "DATE": b"\xa9day", "GENRE": b"\xa9gen", "COMMENT": b"\xa9cmt", "LYRICS": b"\xa9lyr"}
    items = b""
    for key, value in values:
        if key == "TRACKNUMBER":
            number, total = (int(n) for n in value.split("/"))
            payload = struct.pack(">IIHHHH", 0, 0, 0, number, total, 0)
            items += box(b"trkn", box(b"data", payload))
        else:
            items += box(keys[key], box(b"data", struct.pack(">II", 1, 0) + value.encode("utf-8")))
    items += box(b"\xa9too", box(b"data", struct.pack(">II", 1, 0) + b"Lavf59.27.100"))
    if pictures:
        items += box(b"covr", b"".join(box(b"data", struct.pack(">II", 13, 0) + p) for p in pictures))
    handler = struct.pack(">II4s4sII", 0, 0, b"mdir", b"appl", 0, 0) + b"\x00"
    meta = box(b"meta", b"\x00\x00\x00\x00" + box(b"hdlr", handler) + box(b"ilst", items))
    return data[:moov] + box(b"moov", children + box(b"udta", meta))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(frame_id, text, unicode):
    if unicode or any(ord(c) > 255 for c in text):
        body = b"\x01" + text.encode("utf-16")  # with byte order mark
    else:
        body = b"\x00" + text.encode("latin-1")
    return frame_id.encode("ascii") + struct.pack(">I", len(body)) + b"\x00\x00" + body


def comment_frame(text):
    body = b"\x01" + b"eng" + "".encode("utf-16") + b"\x00\x00" + text.encode("utf-16")
    return b"COMM" + struct.pack(">I", len(body)) + b"\x00\x00" + body


def frame(frame_id, body):
    return frame_id + struct.pack(">I", len(body)) + b"\x00\x00" + body


def id3v2(fields, unicode, padding):
    frames = b"".join(text_frame(fid, value, unicode) for fid, value in fields["text"])
    frames += comment_frame(fields["comment"])
    if fields.get("lyrics"):
        frames += frame(b"USLT", b"\x01eng" + "".encode("utf-16") + b"\x00\x00" + fields["lyrics"].encode("utf-16"))
    for picture_type, _, data in fields.get("pictures", []):
        frames += frame(b"APIC", b"\x00image/jpeg\x00" + bytes([picture_type]) + description(picture_type)
                        + b"\x00" + data)
    size = len(frames) + padding
    return b"ID3\x03\x00\x00" + syncsafe(size) + frames + b"\x00" * padding


def id3v1(fields, genre_index):
    def field(text, n):
        return text.encode("latin-1", "replace")[:n].ljust(n, b"\x00")
    text = dict(fields["text"])
    track = int(text["TRCK"].split("/")[0])
    return (b"TAG" + field(text["TIT2"], 30) + field(text["TPE1"], 30) + field(text["TALB"], 30)
            + field(text["TYER"], 4) + field(fields["comment"], 28) + b"\x00" + bytes([track])
            + bytes([genre_index]))


# Front covers of 30 to 300 KB (side in pixels, noise strength), and the back cover.
FRONT_COVERS = [(300, 25), (500, 10), (700, 10), (500, 25), (1000, 10), (700, 25), (1000, 21)]
BACK_COVER = (500, 10)


def make_cover(folder, side, noise):
    path = os.path.join(folder, "cover-%d-%d.jpg" % (side, noise))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=s=%dx%d:d=1,noise=alls=%d:allf=u" % (side, side, noise), "-frames:v", "1",
                    "-q:v", "3", "-fflags", "+bitexact", "-flags", "+bitexact", path],
                   check=True, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def album_picture(jpeg, album_no):
    """The cover with a comment segment naming the album after its start: every album's bytes differ."""
    note = b"Album %d" % album_no
    return jpeg[:2] + b"\xff\xfe" + struct.pack(">H", len(note) + 2) + note + jpeg[2:]


# The collection's JPEG covers of 35 to 410 KB and its PNG near 1 MB (side, noise strength).
COLLECTION_JPEGS = [(300, 25), (500, 10), (700, 10), (500, 25), (1000, 10), (700, 25), (1000, 21), (1100, 25)]
COLLECTION_PNG = (740, 25)
# Of 25 albums: the format of each (72 % MP3, 16 % FLAC, 8 % M4A, 4 % Ogg).
COLLECTION_FORMATS = ["mp3"] * 18 + ["flac"] * 4 + ["m4a"] * 2 + ["ogg"]


def make_png(folder, side, noise):
    path = os.path.join(folder, "cover-%d-%d.png" % (side, noise))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=s=%dx%d:d=1,noise=alls=%d:allf=u" % (side, side, noise), "-frames:v", "1",
                    "-fflags", "+bitexact", "-flags", "+bitexact", path],
                   check=True, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def album_png(png, album_no):
    """The PNG with a text chunk naming the album after its header: every album's bytes differ."""
    body = b"Comment\x00Album %d" % album_no
    chunk = struct.pack(">I", len(body)) + b"tEXt" + body + struct.pack(">I", zlib.crc32(b"tEXt" + body))
    return png[:33] + chunk + png[33:]


def tag_collection_file(path, fmt, fields, id3_version, id3v1):
    """The texts, pictures and lyrics written through python3-mutagen, with the padding it leaves."""
    import mutagen.flac
    import mutagen.id3
    import mutagen.mp4
    import mutagen.oggvorbis
    text = dict(fields["text"])
    pictures = fields["pictures"]
    lyrics_text = fields.get("lyrics")
    if fmt == "mp3":
        tags = mutagen.id3.ID3()
        for frame_id, value in fields["text"]:
            tags.add(getattr(mutagen.id3, frame_id if frame_id != "TYER" else "TDRC")(encoding=1, text=value))
        tags.add(mutagen.id3.COMM(encoding=1, lang="eng", desc="", text=fields["comment"]))
        for picture_type, mime, data in pictures:
            tags.add(mutagen.id3.APIC(encoding=0, mime=mime, type=picture_type,
                                      desc=description(picture_type).decode(), data=data))
        if lyrics_text:
            tags.add(mutagen.id3.USLT(encoding=1, lang="eng", desc="", text=lyrics_text))
        tags.save(path, v2_version=id3_version, v1=2 if id3v1 else 0)
        return
    if fmt == "m4a":
        audio = mutagen.mp4.MP4(path)
        audio["\xa9nam"] = [text["TIT2"]]
        audio["\xa9ART"] = [text["TPE1"]]
        audio["\xa9alb"] = [text["TALB"]]
        audio["aART"] = [text["TPE2"]]
        audio["\xa9day"] = [text["TYER"]]
        audio["\xa9gen"] = [text["TCON"]]
        audio["\xa9cmt"] = [fields["comment"]]
        number, total = (int(n) for n in text["TRCK"].split("/"))
        audio["trkn"] = [(number, total)]
        if pictures:
            audio["covr"] = [mutagen.mp4.MP4Cover(data, mutagen.mp4.MP4Cover.FORMAT_PNG if mime == "image/png"
                                                  else mutagen.mp4.MP4Cover.FORMAT_JPEG)
                             for _, mime, data in pictures]
        if lyrics_text:
            audio["\xa9lyr"] = [lyrics_text]
        audio.save()
        return
    audio = mutagen.flac.FLAC(path) if fmt == "flac" else mutagen.oggvorbis.OggVorbis(path)
    for key, frame_id in (("TITLE", "TIT2"), ("ARTIST", "TPE1"), ("ALBUM", "TALB"), ("ALBUMARTIST", "TPE2"),
                          ("TRACKNUMBER", "TRCK"), ("DATE", "TYER"), ("GENRE", "TCON")):
        audio[key] = [text[frame_id]]
    audio["COMMENT"] = [fields["comment"]]
    if lyrics_text:
        audio["LYRICS"] = [lyrics_text]
    add_xiph_pictures(audio, fmt, pictures)
    audio.save()


def add_xiph_pictures(audio, fmt, pictures):
    """The (type, mime, bytes) pictures as FLAC picture blocks, or in an Ogg file as its
    METADATA_BLOCK_PICTURE fields, through python3-mutagen."""
    import mutagen.flac
    blocks = []
    for picture_type, mime, data in pictures:
        picture = mutagen.flac.Picture()
        picture.type = picture_type
        picture.mime = mime
        picture.desc = description(picture_type).decode()
        picture.data = data
        blocks.append(picture)
    if fmt == "flac":
        for picture in blocks:
            audio.add_picture(picture)
    elif blocks:
        audio["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii") for p in blocks]


def make_collection(args):
    """The library shaped as a real collection (see --collection above)."""
    scratch_folder = tempfile.TemporaryDirectory()
    scratch = scratch_folder.name
    sources = {}
    for fmt in ("mp3", "flac", "ogg", "m4a"):
        with open(make_real_source(scratch, fmt), "rb") as f:
            sources[fmt] = f.read()
    jpegs = [make_cover(scratch, *cover) for cover in COLLECTION_JPEGS]
    png = make_png(scratch, *COLLECTION_PNG)
    pool = concurrent.futures.ProcessPoolExecutor(max_workers=4)
    pending = []
    i = 0
    album_no = 0
    while i < args.count:
        tracks = min(8 + (album_no * 5) % 7, args.count - i)
        fmt = COLLECTION_FORMATS[(album_no * 7) % len(COLLECTION_FORMATS)]
        artist_no = album_no // ALBUMS_PER_ARTIST
        artist = "Artist %04d %s" % (artist_no, words(artist_no, 2))
        album = "Album %05d %s" % (album_no, words(album_no + 3, 3))
        covered = album_no % 10 < 8 and not args.plain
        picture = None
        if covered and album_no % 8 == 3:
            picture = ("image/png", album_png(png, album_no))
        elif covered:
            picture = ("image/jpeg", album_picture(jpegs[album_no % len(jpegs)], album_no))
        folder = os.path.join(args.dir, artist, album)
        os.makedirs(folder, exist_ok=True)
        # One album in ten has its cover beside its files: half of them also in the files.
        if album_no % 20 in (4, 8) and not args.plain:
            with open(os.path.join(folder, "cover.jpg"), "wb") as f:
                f.write(album_picture(jpegs[(album_no + 3) % len(jpegs)], album_no))
        for track in range(tracks):
            title = words(i, 1 + i % 5)
            fields = {
                "text": [("TIT2", title), ("TPE1", artist), ("TALB", album), ("TPE2", artist),
                         ("TRCK", "%d/%d" % (track + 1, tracks)), ("TYER", str(1960 + album_no % 60)),
                         ("TCON", GENRES[i % len(GENRES)])],
                "comment": "Track %d of the collection" % i,
                "pictures": [(3,) + picture] if picture else [],
            }
            if i % 5 == 2 and not args.plain:
                fields["lyrics"] = lyrics(i)
            path = os.path.join(folder, "%02d %s.%s" % (track + 1, title, fmt))
            with open(path, "wb") as f:
                f.write(sources[fmt])
            pending.append(pool.submit(tag_collection_file, path, fmt, fields, 3 + album_no % 2, i % 3 == 0))
            i += 1
        album_no += 1
    for job in pending:
        job.result()
    pool.shutdown()
    scratch_folder.cleanup()


def lyrics(seed):
    """2 to 8 KB of lines of words."""
    size = 2048 + (seed * 997) % 6144
    lines = []
    while sum(len(line) + 1 for line in lines) < size:
        lines.append(words(seed + len(lines), 3 + (seed + len(lines)) % 6))
    return "\n".join(lines)


def words(seed, count):
    return " ".join(WORDS[(seed * 7 + k * 13) % len(WORDS)] for k in range(count)).capitalize()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("count", type=int)
    parser.add_argument("--source", help="the MP3 file to copy (default: one made with lame)")
    parser.add_argument("--real", choices=["mp3", "flac", "ogg", "m4a"],
                        help="real encodings of this format instead of the synthetic MP3")
    parser.add_argument("--plain", action="store_true", help="no pictures and no lyrics")
    parser.add_argument("--collection", "--mixed", dest="collection", action="store_true",
                        help="albums of every format with covers, as a real collection has them")
    args = parser.parse_args()
    if args.collection:
        if args.real or args.source:
            parser.error("--collection takes neither --real nor --source")
        make_collection(args)
        return

    fmt = args.real or "mp3"
    scratch_folder = tempfile.TemporaryDirectory()
    scratch = scratch_folder.name
    if args.source:
        source = args.source
    elif args.real:
        source = make_real_source(scratch, args.real)
    else:
        source = make_source(scratch)
    with open(source, "rb") as f:
        audio = f.read()
    if audio.startswith(b"ID3"):
        sys.exit("make-library.py: the source must not have an ID3v2 tag")
    fronts = [] if args.plain else [make_cover(scratch, *cover) for cover in FRONT_COVERS]
    back = None if args.plain else make_cover(scratch, *BACK_COVER)

    # The format tools run a process per file: a few at a time.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=4)
    pending = []

    for i in range(args.count):
        album_no, track = divmod(i, TRACKS_PER_ALBUM)
        artist_no = album_no // ALBUMS_PER_ARTIST
        artist = "Artist %04d %s" % (artist_no, words(artist_no, 2))
        album = "Album %05d %s" % (album_no, words(album_no + 3, 3))
        title = words(i, 1 + i % 5)
        genre = i % len(GENRES)
        fields = {
            "text": [("TIT2", title), ("TPE1", artist), ("TALB", album), ("TPE2", artist),
                     ("TRCK", "%d/%d" % (track + 1, TRACKS_PER_ALBUM)), ("TYER", str(1960 + album_no % 60)),
                     ("TCON", GENRES[genre])],
            "comment": "Synthetic track %d" % i,
            "pictures": [],
        }
        if not args.plain:
            if album_no % 8 != 7:
                fields["pictures"].append((3, "front-%d.jpg" % album_no,
                                           album_picture(fronts[album_no % len(fronts)], album_no)))
            if album_no % 5 == 2:
                fields["pictures"].append((4, "back-%d.jpg" % album_no, album_picture(back, album_no)))
            if i % 4 == 1:
                fields["lyrics"] = lyrics(i)
            # The format tools take a picture from a file.
            if fmt == "flac" and track == 0:
                for _, name, data in fields["pictures"]:
                    with open(os.path.join(scratch, name), "wb") as f:
                        f.write(data)
        folder = os.path.join(args.dir, artist, album)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%02d %s.%s" % (track + 1, title, fmt))
        if fmt == "mp3":
            data = id3v2(fields, unicode=i % 3 == 0, padding=512 + 256 * (i % 4)) + audio
            if i % 2 == 0:
                data += id3v1(fields, [17, 8, 32, 52, 80, 7, 26, 0][genre])
        else:
            data = audio
        with open(path, "wb") as f:
            f.write(data)
        if fmt != "mp3":
            pending.append(pool.submit(tag_real, path, fmt, fields, scratch))
    for job in pending:
        job.result()
    pool.shutdown()
    scratch_folder.cleanup()


if __name__ == "__main__":
    main()
