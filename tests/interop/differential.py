#!/usr/bin/python3
"""Differential save test: files tagged by mutagen with random values of every frame, atom,
attribute and field kind mutagen writes, and files that other programs make with values real
collections hold (--writers), saved by tagtool without a change and then with the album
changed. Mutagen's whole view of each file is compared before and after the saves, and the
program's own item lists (every value, key and order) of the three loads with each other.

    differential.py --tagtool PATH [--seed N] [--count N] [--formats a,b] [--writers all|a,b]
                    [--work DIR]

A difference other than the album, the additions every save makes (see "What a save writes
besides the changes" in the README) and the known failures below is printed with its file,
format and key, and the exit code is 1. The seed is printed first, so that a free run can be
repeated; --keep leaves the files in the work folder.
"""

import argparse
import base64
import difflib
import hashlib
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import mutagen
from mutagen.apev2 import APEv2, APEValue, TEXT, BINARY, EXTERNAL
from mutagen.asf import (ASF, ASFUnicodeAttribute, ASFByteArrayAttribute, ASFBoolAttribute,
                         ASFDWordAttribute, ASFQWordAttribute, ASFWordAttribute, ASFGUIDAttribute)
from mutagen.flac import FLAC, Picture
from mutagen import id3
from mutagen.id3 import ID3, Frames
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm, AtomDataType

# Differences found and not mended yet; each names the finding and the keys it covers. A run
# that finds one of these prints it as known, and it does not fail.
KNOWN_FAILURES = [
    # (format pattern, key pattern, the finding)
]

# What mutagen cannot read of what a save writes as it was: (format pattern, key pattern,
# whether it applies to the before and after views, the reader's limit). A run that finds one
# prints it as known, and it does not fail.
READER_LIMITS = [
    # Reading ID3v2.3 (a save writes ID3v2.3), mutagen takes the zero bytes behind a frame's
    # last text for padding: a COMR frame whose description is empty and last loses the
    # description's terminating zero and is dropped, bytes and all; a GEOB frame whose data are
    # all zeros is read without them.
    ('^id3', '^COMR', lambda b, a: a is None and b is not None and b.get('desc') == ''
     and b.get('mime') is None, 'mutagen drops an ID3v2.3 COMR frame that ends in an empty description'),
    ('^id3', '^GEOB', lambda b, a: zero_data(b) and a is not None and a.get('data') == plain(b''),
     'mutagen reads the data of an ID3v2.3 GEOB frame that are all zeros as none'),
]


def zero_data(view):
    """Whether the view's data are zero bytes, one or more (the views keep bytes by length and
    checksum)."""
    data = (view or {}).get('data')
    if not isinstance(data, str) or not data.startswith('bytes:'):
        return False
    size = int(data.split(':')[1])
    return size > 0 and data == plain(bytes(size))

ALBUM_KEYS = {'id3': 'TALB', 'vorbis': 'album', 'mp4': '\xa9alb', 'ape': 'album', 'asf': 'WM/AlbumTitle'}

# ---------------------------------------------------------------------------------------------
# Random values

WORDS = ['Alpha', 'beta', 'Gamma Ray', 'Delta', 'échelle', 'Straße', 'Øre', 'naïve', 'Ελλάδα',
         'Москва', '東京', '서울', 'Ünïcödé', 'AC/DC', 'a; b', 'x (y)', 'Tom & Jerry', '100%']
LATIN1_WORDS = [w for w in WORDS if all(ord(c) < 256 for c in w)]


class Values:
    def __init__(self, rng):
        self.rng = rng

    def text(self, latin1=False, multiline=False, allow_empty=True):
        r = self.rng
        words = LATIN1_WORDS if latin1 else WORDS
        shape = r.random()
        if allow_empty and shape < 0.08:
            return ''
        if shape < 0.15:
            base = ' '.join(r.choice(words) for _ in range(r.randint(60, 200)))  # long
        else:
            base = ' '.join(r.choice(words) for _ in range(r.randint(1, 4)))
        if multiline and r.random() < 0.4:
            base += '\n' + ' '.join(r.choice(words) for _ in range(r.randint(1, 4)))
        ends = r.random()
        if ends < 0.1:
            base = ' ' + base
        elif ends < 0.2:
            base = base + '  '
        elif ends < 0.25:
            base = '\t' + base + ' '
        return base

    def texts(self, latin1=False, multiline=False):
        n = self.rng.choice([1, 1, 1, 2, 3])
        values = [self.text(latin1, multiline, allow_empty=(n == 1)) for _ in range(n)]
        return values

    def key_text(self, latin1=False):
        # A description or name: printable, no blank at the ends.
        names = ['My Field', 'Note', 'CATALOG ID', 'mood-x', 'Über'] + ([] if latin1 else ['Źródło'])
        return self.rng.choice(names) + str(self.rng.randint(1, 99))

    def binary(self):
        n = self.rng.choice([0, 1, 16, 64, 3000])
        return bytes(self.rng.getrandbits(8) for _ in range(n))

    def number(self, low=0, high=9999):
        return self.rng.randint(low, high)

    def pair(self):
        n = self.rng.randint(1, 30)
        return '%d/%d' % (n, self.rng.randint(n, 40)) if self.rng.random() < 0.6 else str(n)

    def date(self):
        r = self.rng
        y, m, d = r.randint(1950, 2030), r.randint(1, 12), r.randint(1, 28)
        return r.choice(['%04d' % y, '%04d-%02d' % (y, m), '%04d-%02d-%02d' % (y, m, d),
                         '%04d-%02d-%02dT%02d:%02d' % (y, m, d, r.randint(0, 23), r.randint(0, 59)),
                         '%04d-%02d-%02dT%02d:%02d:%02d' % (y, m, d, r.randint(0, 23), r.randint(0, 59),
                                                            r.randint(0, 59))])

    def url(self):
        return 'https://example.org/%s/%d' % (self.rng.choice(['a', 'page', 'x-y']), self.rng.randint(0, 999))

    def png(self):
        return base64.b64decode(
            'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
        ) + bytes([self.rng.getrandbits(8)])  # differs per picture: bytes after IEND


# ---------------------------------------------------------------------------------------------
# ID3v2 frames

NUMERIC_TEXT = {'TBPM': (1, 300), 'TDLY': (0, 5000), 'TLEN': (1000, 999999)}
TIMESTAMP = {'TDRC', 'TDRL', 'TDOR', 'TDEN'}
ONLY_23 = {'TYER', 'TDAT', 'TIME', 'TORY', 'TRDA', 'TSIZ', 'IPLS', 'RVAD'}
NOT_GENERATED = ONLY_23 | {'TALB', 'TDTG', 'TDEN',
                           # frames about the tag's own layout, which a new tag lays out anew
                           'SEEK', 'ASPI', 'RBUF'}


def id3_text_values(v, frame_id, latin1):
    if frame_id in ('TRCK', 'TPOS', 'MVIN'):
        return [v.pair()]
    if frame_id in NUMERIC_TEXT:
        return [str(v.number(*NUMERIC_TEXT[frame_id]))]
    if frame_id in TIMESTAMP:
        return [v.date()]
    if frame_id == 'TCMP':
        return ['1']
    if frame_id == 'TCON':
        return v.rng.sample(['Rock', 'Jazz', 'Blues', 'Ambient Dub', 'My Genre'], v.rng.randint(1, 2))
    if frame_id == 'TLAN':
        return v.rng.sample(['eng', 'deu', 'fra', 'jpn'], v.rng.randint(1, 2))
    if frame_id == 'TKEY':
        return [v.rng.choice(['A', 'Cm', 'F#', 'Bbm', 'o'])]
    if frame_id == 'TSRC':
        return ['GBAYE%07d' % v.number(0, 9999999)]
    if frame_id == 'TFLT':
        return [v.rng.choice(['MPG/3', 'MPG', '/3'])]
    return v.texts(latin1)


def id3_frame(v, frame_id, cls, encoding):
    """One frame of the class with random fields, or None for a class made elsewhere."""
    r = v.rng
    latin1 = encoding == 0
    if frame_id in NOT_GENERATED:
        return None
    if frame_id == 'TXXX':
        return cls(encoding=encoding, desc=v.key_text(latin1), text=v.texts(latin1))
    if frame_id in ('TIPL', 'TMCL'):
        people = [[r.choice(['producer', 'mix', 'guitar', 'Vocals ']), v.text(latin1, allow_empty=False)]
                  for _ in range(r.randint(1, 3))]
        return cls(encoding=encoding, people=people)
    if issubclass(cls, id3.TextFrame) and frame_id != 'COMM':
        return cls(encoding=encoding, text=id3_text_values(v, frame_id, latin1))
    if frame_id == 'WXXX':
        return cls(encoding=encoding, desc=v.key_text(latin1), url=v.url())
    if issubclass(cls, id3.UrlFrame):
        return cls(url=v.url())
    if frame_id == 'COMM':
        return cls(encoding=encoding, lang=r.choice(['eng', 'deu', 'XXX']),
                   desc=r.choice(['', v.key_text(latin1)]), text=v.texts(latin1, multiline=True))
    if frame_id == 'USLT':
        return cls(encoding=encoding, lang=r.choice(['eng', 'fra']), desc=r.choice(['', v.key_text(latin1)]),
                   text=v.text(latin1, multiline=True))
    if frame_id == 'SYLT':
        lines = [(v.text(latin1, allow_empty=False), t) for t in sorted(r.sample(range(0, 60000), 3))]
        return cls(encoding=encoding, lang='eng', format=2, type=r.randint(0, 8),
                   desc=r.choice(['', v.key_text(latin1)]), text=lines)
    if frame_id == 'APIC':
        return cls(encoding=encoding, mime='image/png', type=r.choice([0, 3, 4, 8]),
                   desc=r.choice(['', v.key_text(latin1)]), data=v.png())
    if frame_id == 'GEOB':
        return cls(encoding=encoding, mime='application/octet-stream', filename=v.text(latin1),
                   desc=v.key_text(latin1), data=v.binary())
    if frame_id in ('PRIV', 'UFID'):
        return cls(owner=v.url(), data=v.binary() or b'x')
    if frame_id == 'POPM':
        return cls(email=r.choice(['', 'user@example.org', v.url()]), rating=r.randint(0, 255),
                   count=r.randint(0, 1000))
    if frame_id == 'PCNT':
        return cls(count=r.randint(0, 100000))
    if frame_id == 'PCST':
        return cls(value=0)
    if frame_id == 'RVA2':
        return cls(desc=r.choice(['track', 'album', '']), channel=1, gain=r.randint(-300, 300) / 16.0,
                   peak=r.choice([0.5, 0.9, 0.95]))
    if frame_id == 'EQU2':
        return cls(method=1, desc='eq', adjustments=[(100.0, 1.5), (1000.0, -2.0)])
    if frame_id == 'ETCO':
        return cls(format=2, events=[(3, r.randint(0, 999)), (4, r.randint(1000, 9000))])
    if frame_id == 'SYTC':
        return cls(format=2, data=v.binary() or b'\x01')
    if frame_id == 'MLLT':
        return cls(frames=1, bytes=418, milliseconds=26, bits_for_bytes=8, bits_for_milliseconds=8,
                   data=b'\x01\x02')
    if frame_id == 'MCDI':
        return cls(data=v.binary() or b'\x00\x01')
    if frame_id == 'USER':
        return cls(encoding=encoding, lang='eng', text=v.text(latin1, allow_empty=False))
    if frame_id == 'OWNE':
        return cls(encoding=encoding, price='USD9.99', date='20240115', seller=v.text(latin1))
    if frame_id == 'COMR':
        return cls(encoding=encoding, price='USD1.00', valid_until='20301231', contact=v.url(), format=1,
                   seller=v.text(latin1), desc=v.text(latin1))
    if frame_id == 'LINK':
        return cls(frameid='WOAF', url=v.url(), data=b'')
    if frame_id == 'AENC':
        return cls(owner=v.url(), preview_start=0, preview_length=r.randint(0, 100), data=v.binary())
    if frame_id == 'ENCR':
        return cls(owner=v.url(), method=0x80 + r.randint(0, 10), data=v.binary())
    if frame_id == 'GRID':
        return cls(owner=v.url(), group=0x80 + r.randint(0, 10), data=v.binary())
    if frame_id == 'SIGN':
        return cls(group=0x80, sig=v.binary() or b'\x01')
    if frame_id == 'POSS':
        return cls(format=2, position=r.randint(0, 100000))
    if frame_id == 'RVRB':
        return cls(left=10, right=12, bounce_left=1, bounce_right=2, feedback_ltl=3, feedback_ltr=4,
                   feedback_rtr=5, feedback_rtl=6, premix_ltr=7, premix_rtl=8)
    if frame_id == 'CHAP':
        start = r.randint(0, 100)
        return cls(element_id='ch%d' % r.randint(0, 99), start_time=start, end_time=start + 100,
                   start_offset=0xFFFFFFFF, end_offset=0xFFFFFFFF,
                   sub_frames=[id3.TIT2(encoding=3, text=[v.text(allow_empty=False)])])
    if frame_id == 'CTOC':
        return cls(element_id='toc', flags=3, child_element_ids=['ch1', 'ch2'],
                   sub_frames=[id3.TIT2(encoding=3, text=[v.text(allow_empty=False)])])
    return None


# Kinds several of which a tag may hold: their hash key holds a description, owner or id.
ID3_SEVERAL = {'TXXX', 'WXXX', 'COMM', 'USLT', 'SYLT', 'APIC', 'GEOB', 'PRIV', 'UFID', 'POPM', 'CHAP',
               'WCOM', 'WOAR', 'AENC', 'ENCR', 'GRID', 'RVA2', 'LINK', 'USER'}


def id3_kinds():
    return sorted(k for k in Frames if k not in NOT_GENERATED)


def tag_id3(path, v, kinds, version):
    container = mutagen.File(path)
    if container is not None and container.tags is None:
        container.add_tags()
    tags = container.tags if container is not None else ID3()
    # A text encoding for each file: Latin-1, UTF-16 with BOM, UTF-16BE, UTF-8 (2.4 only).
    for kind in kinds:
        for _ in range(v.rng.choice([1, 2]) if kind in ID3_SEVERAL else 1):
            encoding = v.rng.choice([0, 1, 2, 3] if version == 4 else [0, 1])
            frame = id3_frame(v, kind, Frames[kind], encoding)
            if frame is not None:
                tags.add(frame)
    tags.add(id3.TALB(encoding=3, text=['Old album']))
    if container is not None:
        container.save(v2_version=version)
    else:
        tags.save(path, v2_version=version)


def plain(value):
    """The value as JSON holds it: texts and numbers as they are, bytes by length and checksum."""
    if isinstance(value, (bytes, bytearray)):
        return 'bytes:%d:%s' % (len(value), hashlib.md5(value).hexdigest())
    if isinstance(value, (list, tuple)):
        return [plain(x) for x in value]
    if isinstance(value, dict):
        return {str(k): plain(x) for k, x in value.items()}
    if isinstance(value, (str, int, float)) or value is None:
        return value
    return str(value)


def view_id3(path):
    try:
        tags = ID3(path, load_v1=False) if path.endswith('.mp3') else mutagen.File(path).tags
    except id3.ID3NoHeaderError:
        return {}
    out = {}
    for key, frame in (tags or {}).items():
        fields = {}
        for spec in frame._framespec + frame._optionalspec:
            if spec.name == 'encoding':
                continue
            value = getattr(frame, spec.name, None)
            if spec.name == 'sub_frames':
                value = {k: repr(f) for k, f in value.items()}
            elif spec.name == 'text' and isinstance(value, list):
                value = [str(t) for t in value]
            elif spec.name in ('people', 'events', 'adjustments'):
                value = [list(x) for x in value]
            fields[spec.name] = plain(value)
        if frame.FrameID == 'COMR':
            # mutagen names a COMR frame by its bytes, the text encoding among them
            key = 'COMR:' + json.dumps(fields, sort_keys=True, ensure_ascii=False)
        out[key] = fields
    return out


# ---------------------------------------------------------------------------------------------
# Vorbis comments (FLAC, Ogg Vorbis, Opus)

VORBIS_TEXT = ['TITLE', 'ARTIST', 'ALBUMARTIST', 'COMPOSER', 'LYRICIST', 'CONDUCTOR', 'REMIXER', 'ARRANGER',
               'ENGINEER', 'PRODUCER', 'DJMIXER', 'MIXER', 'PERFORMER', 'GENRE', 'COMMENT', 'DESCRIPTION',
               'COPYRIGHT', 'LICENSE', 'ORGANIZATION', 'LABEL', 'PUBLISHER', 'CATALOGNUMBER', 'BARCODE',
               'ENCODED-BY', 'ENCODEDBY', 'ENCODER', 'LYRICS', 'UNSYNCEDLYRICS', 'MOOD', 'GROUPING',
               'SUBTITLE', 'DISCSUBTITLE', 'WORK', 'MOVEMENTNAME', 'ARTISTSORT', 'ALBUMARTISTSORT',
               'TITLESORT', 'ALBUMSORT', 'COMPOSERSORT', 'LOCATION', 'CONTACT', 'VERSION',
               'WEBSITE', 'MEDIA', 'RELEASETYPE', 'RELEASESTATUS',
               'MUSICBRAINZ_TRACKID', 'MUSICBRAINZ_ALBUMID', 'MUSICBRAINZ_ARTISTID', 'ACOUSTID_ID',
               'MY CUSTOM FIELD', 'X-ODD KEY (2)']
VORBIS_TYPED = {
    'DATE': 'date', 'ORIGINALDATE': 'date', 'RELEASEDATE': 'date', 'TRACKNUMBER': 'number',
    'TRACKTOTAL': 'number', 'TOTALTRACKS': 'number', 'DISCNUMBER': 'number', 'DISCTOTAL': 'number',
    'TOTALDISCS': 'number', 'BPM': 'number', 'COMPILATION': 'flag', 'ISRC': 'isrc',
    'REPLAYGAIN_TRACK_GAIN': 'gain', 'REPLAYGAIN_ALBUM_GAIN': 'gain', 'REPLAYGAIN_TRACK_PEAK': 'peak',
    'REPLAYGAIN_ALBUM_PEAK': 'peak', 'RATING': 'number', 'METADATA_BLOCK_PICTURE': 'picture',
    'LANGUAGE': 'language', 'RELEASECOUNTRY': 'country', 'SCRIPT': 'script',
}


def vorbis_values(v, key):
    kind = VORBIS_TYPED.get(key)
    if kind == 'date':
        return [v.date()]
    if kind == 'number':
        return [str(v.number(1, 99))]
    if kind == 'flag':
        return ['1']
    if kind == 'isrc':
        return ['GBAYE%07d' % v.number(0, 9999999)]
    if kind == 'language':
        return [v.rng.choice(['eng', 'deu', 'jpn'])]
    if kind == 'country':
        return [v.rng.choice(['GB', 'DE', 'JP', 'XW'])]
    if kind == 'script':
        return [v.rng.choice(['Latn', 'Cyrl', 'Jpan'])]
    if kind == 'gain':
        return ['%+.2f dB' % (v.rng.randint(-1500, 500) / 100.0)]
    if kind == 'peak':
        return ['%.6f' % (v.rng.randint(1, 1000000) / 1000000.0)]
    if kind == 'picture':
        values = []
        for _ in range(v.rng.randint(1, 2)):
            p = Picture()
            p.type, p.mime, p.desc, p.data = v.rng.choice([3, 4]), 'image/png', v.text(), v.png()
            values.append(base64.b64encode(p.write()).decode('ascii'))
        return values
    return v.texts(multiline=key in ('COMMENT', 'LYRICS', 'DESCRIPTION'))


def vorbis_kinds():
    return sorted(set(VORBIS_TEXT) | set(VORBIS_TYPED))


def tag_vorbis(path, v, kinds):
    f = mutagen.File(path)
    if f.tags is None:
        f.add_tags()
    for kind in kinds:
        key = kind if v.rng.random() < 0.8 else kind.lower()
        for value in vorbis_values(v, kind):
            f.tags.append((key, value))
    f.tags.append(('ALBUM', 'Old album'))
    if isinstance(f, FLAC) and 'METADATA_BLOCK_PICTURE' in kinds:
        p = Picture()
        p.type, p.mime, p.desc, p.data = 3, 'image/png', v.text(), v.png()
        f.add_picture(p)
    f.save()


def view_vorbis(path):
    f = mutagen.File(path)
    out = {}
    for key, value in (f.tags or []):
        if key.lower() == 'metadata_block_picture':
            p = Picture(base64.b64decode(value))
            value = ['picture', p.type, p.mime, p.desc, hashlib.md5(p.data).hexdigest()]
        out.setdefault(key.lower(), []).append(value)
    for p in getattr(f, 'pictures', []) or []:
        out.setdefault('<picture block>', []).append(['picture', p.type, p.mime, p.desc, hashlib.md5(p.data).hexdigest()])
    return out


# ---------------------------------------------------------------------------------------------
# MP4 atoms

MP4_TEXT = ['\xa9nam', '\xa9ART', 'aART', '\xa9wrt', '\xa9day', '\xa9cmt', '\xa9gen', '\xa9grp', '\xa9too',
            '\xa9lyr', '\xa9wrk', '\xa9mvn', 'desc', 'ldes', 'cprt', 'soal', 'soar', 'sonm', 'soaa', 'soco',
            'sosn', 'tvsh', 'tven', 'tvnn', 'purl', 'egid', 'catg', 'keyw', '\xa9con', '\xa9dir', '\xa9pub']
MP4_INT = {'tmpo': (1, 300), 'cpil': (0, 1), 'pgap': (0, 1), 'pcst': (0, 1), 'rtng': (0, 4), 'stik': (0, 21),
           'hdvd': (0, 2), 'tves': (1, 99), 'tvsn': (1, 20), 'plID': (1, 2 ** 40), 'cnID': (1, 2 ** 31),
           'geID': (1, 2 ** 31), 'atID': (1, 2 ** 31), 'sfID': (1, 2 ** 31), 'cmID': (1, 2 ** 31),
           'akID': (0, 255), 'shwm': (0, 1), '\xa9mvi': (1, 20), '\xa9mvc': (1, 20)}
MP4_OTHER = ['trkn', 'disk', 'covr', '----']


def mp4_kinds():
    return sorted(MP4_TEXT + list(MP4_INT) + MP4_OTHER)


def mp4_values(v, key):
    r = v.rng
    if key in MP4_INT:
        low, high = MP4_INT[key]
        if key in ('cpil', 'pgap', 'pcst'):
            return bool(r.randint(low, high))
        return [r.randint(low, high)]
    if key in ('trkn', 'disk'):
        n = r.randint(1, 20)
        return [(n, r.choice([0, n, n + 5]))]
    if key == 'covr':
        return [MP4Cover(v.png(), imageformat=MP4Cover.FORMAT_PNG) for _ in range(r.randint(1, 3))]
    if key == '\xa9day':
        return [v.date()]
    return v.texts(multiline=key in ('\xa9cmt', '\xa9lyr', 'desc', 'ldes'))


def tag_mp4(path, v, kinds):
    f = MP4(path)
    if f.tags is None:
        f.add_tags()
    for kind in kinds:
        if kind == '----':
            for _ in range(v.rng.randint(1, 3)):
                # ASCII: mutagen writes the name in ISO 8859-1, other writers in UTF-8
                name = '----:%s:%s' % (v.rng.choice(['com.apple.iTunes', 'org.example']),
                                       v.rng.choice(['My Field', 'Note', 'CATALOG ID', 'mood-x']) + str(v.number(1, 99)))
                values = []
                for text in v.texts():
                    if v.rng.random() < 0.8:
                        values.append(MP4FreeForm(text.encode('utf-8'), dataformat=AtomDataType.UTF8))
                    else:
                        values.append(MP4FreeForm(v.binary(), dataformat=AtomDataType.IMPLICIT))
                f.tags[name] = values
        else:
            f.tags[kind] = mp4_values(v, kind)
    f.tags['\xa9alb'] = ['Old album']
    f.save()


def view_mp4(path):
    f = MP4(path)
    out = {}
    for key, value in (f.tags or {}).items():
        items = []
        for item in (value if isinstance(value, list) else [value]):
            if isinstance(item, MP4Cover):
                items.append(['cover', int(item.imageformat), hashlib.md5(bytes(item)).hexdigest()])
            elif isinstance(item, MP4FreeForm):
                items.append(['freeform', int(item.dataformat), bytes(item).decode('utf-8', 'replace')
                              if item.dataformat == AtomDataType.UTF8 else bytes(item).hex()])
            else:
                items.append(plain(item))
        out[key] = items
    return out


# ---------------------------------------------------------------------------------------------
# APEv2 (WavPack)

APE_TEXT = ['Title', 'Artist', 'Album Artist', 'Composer', 'Conductor', 'Performer', 'Genre', 'Comment',
            'Copyright', 'Publisher', 'Label', 'Catalog', 'CatalogNumber', 'Language', 'Lyrics', 'Mood',
            'Subtitle', 'Grouping', 'Lyricist', 'Arranger', 'Engineer', 'Producer', 'Mixer', 'Media',
            'Barcode', 'Artistsort', 'Titlesort', 'Albumsort', 'Albumartistsort', 'Weblink',
            'MUSICBRAINZ_TRACKID', 'My Custom Field', 'Odd~Key']
APE_TYPED = {'Year': 'date', 'Track': 'pair', 'Disc': 'pair', 'BPM': 'number', 'ISRC': 'isrc',
             'Compilation': 'flag', 'REPLAYGAIN_TRACK_GAIN': 'gain', 'REPLAYGAIN_TRACK_PEAK': 'peak',
             'Cover Art (Front)': 'binary', 'Cover Art (Back)': 'binary', 'Private Data': 'binary',
             'Related': 'external'}


def ape_kinds():
    return sorted(APE_TEXT + list(APE_TYPED))


def tag_ape(path, v, kinds):
    try:
        tags = APEv2(path)
    except mutagen.MutagenError:
        tags = APEv2()
    for kind in kinds:
        t = APE_TYPED.get(kind)
        if t == 'binary':
            data = (v.text(allow_empty=False).encode('utf-8') + b'.png\0' + v.png()) \
                if kind.startswith('Cover') else v.binary()
            tags[kind] = APEValue(data, BINARY)
        elif t == 'external':
            tags[kind] = APEValue(v.url(), EXTERNAL)
        else:
            values = vorbis_values(v, {'date': 'DATE', 'number': 'BPM', 'isrc': 'ISRC', 'flag': 'COMPILATION',
                                       'gain': 'REPLAYGAIN_TRACK_GAIN', 'peak': 'REPLAYGAIN_TRACK_PEAK'}
                                   .get(t, 'TITLE')) if t != 'pair' else [v.pair()]
            tags[kind] = APEValue('\0'.join(values), TEXT)
    tags['Album'] = APEValue('Old album', TEXT)
    tags.save(path)


def view_ape(path):
    try:
        tags = APEv2(path)
    except mutagen.MutagenError:
        return {}
    out = {}
    for key, value in tags.items():
        if value.kind == BINARY:
            data = value.value
            cut = data.find(b'\0')
            # A picture: its file name, then the image.
            shown = ['binary', data[:cut].decode('utf-8', 'replace'), plain(data[cut + 1:])] if cut >= 0 \
                else ['binary', plain(data)]
        elif value.kind == EXTERNAL:
            shown = ['external', str(value)]
        else:
            shown = ['text', list(value)]
        out[key.lower()] = shown
    return out


# ---------------------------------------------------------------------------------------------
# ASF attributes (WMA)

ASF_TEXT = ['Title', 'Author', 'Copyright', 'Description', 'WM/AlbumArtist', 'WM/Genre', 'WM/Composer',
            'WM/Conductor', 'WM/Lyrics', 'WM/Publisher', 'WM/Mood', 'WM/EncodedBy', 'WM/Writer',
            'WM/SubTitle', 'WM/ContentGroupDescription', 'WM/Language', 'WM/AlbumSortOrder',
            'WM/ArtistSortOrder', 'WM/TitleSortOrder', 'WM/Producer', 'WM/Director',
            'MusicBrainz/Track Id', 'My Custom Field']
ASF_TYPED = {'WM/Year': 'year', 'WM/TrackNumber': 'dword', 'WM/PartOfSet': 'pair', 'WM/BeatsPerMinute': 'dword',
             'WM/IsCompilation': 'bool', 'WM/ISRC': 'isrc', 'WM/SharedUserRating': 'dword',
             'WM/Picture': 'picture', 'Custom DWORD': 'dword', 'Custom QWORD': 'qword', 'Custom WORD': 'word',
             'Custom Bool': 'bool', 'Custom Bytes': 'bytes', 'Custom GUID': 'guid'}


def asf_kinds():
    return sorted(ASF_TEXT + list(ASF_TYPED))


def tag_asf(path, v, kinds):
    f = ASF(path)
    r = v.rng
    for kind in kinds:
        t = ASF_TYPED.get(kind)
        if t == 'dword':
            values = [ASFDWordAttribute(r.randint(1, 99))]
        elif t == 'qword':
            values = [ASFQWordAttribute(r.randint(0, 2 ** 40))]
        elif t == 'word':
            values = [ASFWordAttribute(r.randint(0, 65535))]
        elif t == 'bool':
            values = [ASFBoolAttribute(bool(r.randint(0, 1)))]
        elif t == 'bytes':
            values = [ASFByteArrayAttribute(v.binary() or b'\x01')]
        elif t == 'guid':
            values = [ASFGUIDAttribute(bytes(r.getrandbits(8) for _ in range(16)))]
        elif t == 'picture':
            png = v.png()
            values = [ASFByteArrayAttribute(b'\x03' + struct.pack('<I', len(png)) + 'image/png\0'.encode('utf-16-le')
                                            + (v.key_text() + '\0').encode('utf-16-le') + png)]
        elif t == 'year':
            values = [ASFUnicodeAttribute(str(r.randint(1950, 2030)))]
        elif t == 'pair':
            values = [ASFUnicodeAttribute(v.pair())]
        elif t == 'isrc':
            values = [ASFUnicodeAttribute('GBAYE%07d' % v.number(0, 9999999))]
        else:
            texts = v.texts(multiline=kind in ('Description', 'WM/Lyrics'))
            if kind in ('Title', 'Author', 'Copyright', 'Description'):
                texts = texts[:1]  # the content description holds one of each
            values = [ASFUnicodeAttribute(t) for t in texts]
        f.tags[kind] = values
    f.tags['WM/AlbumTitle'] = [ASFUnicodeAttribute('Old album')]
    f.save()


def view_asf(path):
    f = ASF(path)
    out = {}
    for key, value in f.tags:
        out.setdefault(key, []).append([type(value).__name__, plain(value.value)])
    return out


# ---------------------------------------------------------------------------------------------
# The formats

# name: (suffix, encoder, kinds, tagging, view, view family)
def encoder(suffix, source, path):
    if suffix == 'mp3':
        return ['lame', '--quiet', source, path]
    if suffix == 'flac':
        return ['flac', '--silent', '-o', path, source]
    if suffix == 'ogg':
        return ['oggenc', '--quiet', '-o', path, source]
    if suffix == 'opus':
        return ['opusenc', '--quiet', source, path]
    if suffix == 'wv':
        return ['wavpack', '-q', source, '-o', path]
    command = ['ffmpeg', '-v', 'error', '-i', source, '-map_metadata', '-1', '-fflags', '+bitexact']
    if suffix == 'm4a':
        command += ['-c:a', 'aac']
    elif suffix == 'wma':
        command += ['-c:a', 'wmav2']
    return command + [path]


FORMATS = {
    'id3v24-mp3': ('mp3', id3_kinds, lambda p, v, k: tag_id3(p, v, k, 4), view_id3, 'id3'),
    'id3v23-mp3': ('mp3', id3_kinds, lambda p, v, k: tag_id3(p, v, k, 3), view_id3, 'id3'),
    'id3-wav': ('wav', id3_kinds, lambda p, v, k: tag_id3(p, v, k, 4), view_id3, 'id3'),
    'id3-aiff': ('aiff', id3_kinds, lambda p, v, k: tag_id3(p, v, k, 4), view_id3, 'id3'),
    'vorbis-flac': ('flac', vorbis_kinds, tag_vorbis, view_vorbis, 'vorbis'),
    'vorbis-ogg': ('ogg', vorbis_kinds, tag_vorbis, view_vorbis, 'vorbis'),
    'vorbis-opus': ('opus', vorbis_kinds, tag_vorbis, view_vorbis, 'vorbis'),
    'mp4': ('m4a', mp4_kinds, tag_mp4, view_mp4, 'mp4'),
    'ape-wv': ('wv', ape_kinds, tag_ape, view_ape, 'ape'),
    'asf-wma': ('wma', asf_kinds, tag_asf, view_asf, 'asf'),
}


# ---------------------------------------------------------------------------------------------
# Files of other writers: made at test time by the tools that made the collections users load,
# with values those collections hold (names with "/", "&", ";" and "feat.", numbers with
# leading zeros, dates with a time zone, a language code of no table).

REAL = {
    'artist': 'AC/DC', 'albumartist': 'Simon & Garfunkel', 'composer': 'Lennon/McCartney',
    'title': 'Part 1/2 (feat. Mötley Crüe)', 'genre': 'Rock; Pop', 'track': '01/12', 'disc': '1/2',
    'date': '2011-06-27T07:00:00Z', 'comment': 'Tom & Jerry; live/edit', 'copyright': '2011 Label/Co',
}


def ffmpeg_metadata():
    names = {'artist': 'artist', 'albumartist': 'album_artist', 'composer': 'composer', 'title': 'title',
             'genre': 'genre', 'track': 'track', 'disc': 'disc', 'date': 'date', 'comment': 'comment',
             'copyright': 'copyright'}
    command = ['-metadata', 'album=Old album']
    for key, name in names.items():
        command += ['-metadata', '%s=%s' % (name, REAL[key])]
    return command


def make_ffmpeg(options, suffix):
    def make(path, source, work):
        return [['ffmpeg', '-v', 'error', '-y', '-i', source, '-map_metadata', '-1', '-fflags', '+bitexact']
                + ffmpeg_metadata() + options + [path]]
    return make


def make_lame_plain(path, source, work):
    return [['lame', '--quiet', source, path]]


def make_eyed3(version):
    def make(path, source, work):
        return make_lame_plain(path, source, work) + [[
            'eyeD3', '--quiet', '--no-color', '--to-v2.%d' % version, '--encoding',
            'utf16' if version == 3 else 'utf8', '-a', REAL['artist'], '-b', REAL['albumartist'],
            '-t', REAL['title'], '-A', 'Old album', '-G', 'Rock', '--text-frame', 'TCOM:' + REAL['composer'],
            '--text-frame', 'TRCK:' + REAL['track'], '--text-frame', 'TPOS:' + REAL['disc'],
            '--recording-date', '2011-06-27T07:00:00' if version == 4 else '2011',
            '--add-comment', REAL['comment'] + ':Note:cli', '--user-text-frame', 'CATALOGNUMBER:CAT-01/A',
            path]]
    return make


def make_id3v2_cli(path, source, work):
    return make_lame_plain(path, source, work) + [[
        'id3v2', '-a', REAL['artist'], '-A', 'Old album', '-t', 'Song; part 2', '-y', '2011', '-T', REAL['track'],
        '-g', '17', '-c', 'Note:%s:cli' % REAL['comment'], '--TPE2', REAL['albumartist'],
        '--TCOM', REAL['composer'], '--TPOS', REAL['disc'], path]]


def make_lame_tags(path, source, work):
    return [['lame', '--quiet', '--tt', REAL['title'], '--ta', REAL['artist'], '--tl', 'Old album', '--ty', '2011',
             '--tn', REAL['track'], '--tc', REAL['comment'], '--tg', 'Rock', '--tv', 'TPE2=' + REAL['albumartist'],
             '--tv', 'TPOS=' + REAL['disc'], '--tv', 'TXXX=CATALOGNUMBER=CAT/01', source, path]]


def make_opusenc(path, source, work):
    return [['opusenc', '--quiet', '--artist', REAL['artist'], '--artist', REAL['albumartist'], '--title',
             REAL['title'], '--album', 'Old album', '--date', '2011-06-27', '--tracknumber', REAL['track'],
             '--genre', REAL['genre'], '--comment', 'DISCNUMBER=01', '--comment', 'COMPOSER=' + REAL['composer'],
             '--comment', 'LANGUAGE=cli', source, path]]


def make_flac_ogg(path, source, work):
    return [['flac', '--silent', '--ogg', '-T', 'ARTIST=Simon', '-T', 'ARTIST=Garfunkel', '-T', 'ALBUM=Old album',
             '-T', 'TRACKNUMBER=02', '-T', 'TRACKTOTAL=12', '-T', 'DATE=' + REAL['date'], '-T',
             'COMPOSER=' + REAL['composer'], '-T', 'GENRE=' + REAL['genre'], '-T', 'DISCNUMBER=01/02',
             '-o', path, source]]


def make_flac_picture(path, source, work):
    # A picture whose bytes no image reader decodes: its block gives 640x480x24.
    picture = os.path.join(work, 'undecodable.jpg')
    with open(picture, 'wb') as out:
        out.write(b'\xff\xd8\xff\xe0' + bytes(range(256)) * 8)
    return [['flac', '--silent', '-T', 'ALBUM=Old album', '-T', 'TRACKNUMBER=02/12', '-T', 'ARTIST=' + REAL['artist'],
             '--picture=3|image/jpeg|Front|640x480x24/0|' + picture, '-o', path, source]]


def make_sox(path, source, work):
    # sox keeps every comment line as a field (Ogg, FLAC) or one comment of a "COMT" chunk (AIFF).
    return [['sox', source, '--comment', 'ALBUM=Old album', '--add-comment', 'ARTIST=' + REAL['artist'],
             '--add-comment', 'TRACKNUMBER=03', '--add-comment', 'DATE=' + REAL['date'], path]]


def make_kid3(path, source, work):
    base = {'m4a': ['ffmpeg', '-v', 'error', '-y', '-i', source, '-map_metadata', '-1', '-fflags', '+bitexact',
                    '-c:a', 'aac', path],
            'mp3': ['lame', '--quiet', source, path],
            'flac': ['flac', '--silent', '-o', path, source]}[path.rsplit('.', 1)[1]]
    return [base, ['kid3-cli', '-c', "set artist '%s'" % REAL['artist'], '-c', "set albumartist '%s'"
                   % REAL['albumartist'], '-c', "set album 'Old album'", '-c', 'set tracknumber ' + REAL['track'],
                   '-c', 'set date ' + REAL['date'], '-c', "set comment '%s'" % REAL['comment'],
                   '-c', 'set composer ' + REAL['composer'], path]]


def aiff_chunk(chunk_id, data):
    return chunk_id + struct.pack('>I', len(data)) + data + (b'\0' if len(data) & 1 else b'')


def make_aiff_comments(path, source, work):
    """An AIFF file (sox's) with a "COMT" chunk of three comments and two "ANNO" chunks."""
    def add(path=path):
        with open(path, 'rb') as f:
            data = f.read()
        comments = [(3000000000, 0, 'First/one'), (3000000001, 0, 'Tom & Jerry'), (3000000002, 0, 'Ünïcödé; x')]
        body = struct.pack('>H', len(comments))
        for stamp, marker, text in comments:
            raw = text.encode('utf-8')
            body += struct.pack('>IHH', stamp, marker, len(raw)) + raw + (b'\0' if len(raw) & 1 else b'')
        extra = aiff_chunk(b'COMT', body) + aiff_chunk(b'ANNO', b'Annotation one') \
            + aiff_chunk(b'ANNO', b'Annotation 2/2') + aiff_chunk(b'NAME', b'Part 1/2')
        data = data[:12] + extra + data[12:]
        data = data[:4] + struct.pack('>I', len(data) - 8) + data[8:]
        with open(path, 'wb') as f:
            f.write(data)
    return [['sox', source, path], add]


def chunk_text(data):
    return data.split(b'\0', 1)[0].decode('utf-8', 'replace')


def view_chunks(path):
    """The text chunks of an AIFF file and the RIFF INFO list of a WAVE file, in file order:
    "<chunks>" lists their ids, each id its values."""
    with open(path, 'rb') as f:
        data = f.read()
    out = {}
    big = data[:4] == b'FORM'

    def walk(start, end):
        at = start
        while at + 8 <= end:
            cid = data[at:at + 4]
            size = struct.unpack('>I' if big else '<I', data[at + 4:at + 8])[0]
            body = data[at + 8:at + 8 + size]
            yield cid, body
            at += 8 + size + (size & 1)

    for cid, body in walk(12, len(data)):
        name = cid.decode('latin-1')
        if big and cid in (b'NAME', b'AUTH', b'(c) ', b'ANNO'):
            out.setdefault('<chunks>', []).append(name)
            out.setdefault('chunk ' + name, []).append(chunk_text(body))
        elif big and cid == b'COMT' and len(body) >= 2:
            out.setdefault('<chunks>', []).append(name)
            comments, at = [], 2
            for _ in range(struct.unpack('>H', body[:2])[0]):
                stamp, marker, length = struct.unpack('>IHH', body[at:at + 8])
                comments.append([stamp, marker, body[at + 8:at + 8 + length].decode('utf-8', 'replace')])
                at += 8 + length + (length & 1)
            out.setdefault('chunk COMT', []).append(comments)
        elif not big and cid == b'LIST' and body[:4] == b'INFO':
            out.setdefault('<chunks>', []).append('LIST')
            for sub, text in walk_info(body[4:]):
                out.setdefault('<info>', []).append(sub)
                out.setdefault('info ' + sub, []).append(text)
    return out


def walk_info(body):
    at = 0
    while at + 8 <= len(body):
        size = struct.unpack('<I', body[at + 4:at + 8])[0]
        yield body[at:at + 4].decode('latin-1'), chunk_text(body[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)


def view_flac_picture_blocks(path):
    """The Vorbis comment view with each picture block's pixel size, colour depth and colour count."""
    out = view_vorbis(path)
    out['<picture block>'] = [['picture', p.type, p.mime, p.desc, hashlib.md5(p.data).hexdigest(), p.width,
                               p.height, p.depth, p.colors] for p in FLAC(path).pictures]
    return out


def view_id3_and_chunks(path):
    out = view_chunks(path)
    out.update(view_id3(path))
    return out


SMPB = (' 00000000 00000840 000001C0 000000000000AC44 00000000 00000000 00000000 00000000 00000000 00000000'
        ' 00000000 00000000')


def make_store_m4a(path, source, work):
    """An M4A file as a store sells it: the gapless trim in "iTunSMPB", the store's 64-bit and
    32-bit ids, two covers, the items in the store's order (mutagen's, the covers last)."""
    def add(path=path):
        f = MP4(path)
        f.tags['\xa9gen'] = ['Rock']
        f.tags['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(SMPB.encode('ascii'))]
        f.tags['----:com.apple.iTunes:iTunNORM'] = [MP4FreeForm(b' 00000298 000002A0 00001E52 00001E52')]
        f.tags['plID'] = [2 ** 63 - 3]
        f.tags['cnID'] = [2 ** 31 + 7]
        f.tags['geID'] = [4294967295]
        f.tags['stik'] = [1]
        f.tags['covr'] = [MP4Cover(Values(random.Random(1)).png(), imageformat=MP4Cover.FORMAT_PNG),
                          MP4Cover(Values(random.Random(2)).png(), imageformat=MP4Cover.FORMAT_PNG)]
        f.save()
    return make_ffmpeg(['-c:a', 'aac'], 'm4a')(path, source, work) + [add]


def decoded_samples(path):
    """The number of samples ffmpeg decodes from the file's audio: a gapless trim given to
    another stream makes it longer."""
    run = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a', '-ac', '1', '-f', 's16le', '-'],
                         capture_output=True, check=True)
    return len(run.stdout) // 2


def view_store_m4a(path):
    out = view_mp4(path)
    out['<item order>'] = list(MP4(path).tags.keys())
    out['<decoded samples>'] = decoded_samples(path)
    return out


# A CD's table of contents as a player writes it: UTF-16 text in a byte array.
MCDI_TEXT = '4+96+5CD5+92CF+C8A2+FE2B'


def make_typed_wma(path, source, work):
    """A WMA file with the typed values a player writes: a 64-bit time to the 100 ns, the table
    of contents as text, flags and numbers of several widths, a GUID, a cover."""
    def add(path=path):
        f = ASF(path)
        f.tags['WM/EncodingTime'] = [ASFQWordAttribute(132537600000000001)]
        f.tags['WM/MCDI'] = [ASFByteArrayAttribute((MCDI_TEXT + '\0').encode('utf-16-le'))]
        f.tags['WM/IsCompilation'] = [ASFBoolAttribute(True)]
        f.tags['WM/SharedUserRating'] = [ASFDWordAttribute(99)]
        f.tags['WM/TrackNumber'] = [ASFDWordAttribute(3)]
        f.tags['WM/MediaClassPrimaryID'] = [ASFGUIDAttribute(bytes.fromhex('bc7d60d1231ce34eb6c3ffb4bd45c3e2'))]
        f.tags['Custom QWORD'] = [ASFQWordAttribute(2 ** 64 - 1)]
        png = Values(random.Random(3)).png()
        f.tags['WM/Picture'] = [ASFByteArrayAttribute(b'\x03' + struct.pack('<I', len(png))
                                                      + 'image/png\0'.encode('utf-16-le') + '\0\0'.encode('ascii')
                                                      + png)]
        f.save()
    return make_ffmpeg(['-c:a', 'wmav2'], 'wma')(path, source, work) + [add]


# name: (suffix, the commands (lists run as processes, callables called), view, view family)
WRITERS = {
    'eyed3-v23': ('mp3', make_eyed3(3), view_id3, 'id3'),
    'eyed3-v24': ('mp3', make_eyed3(4), view_id3, 'id3'),
    'id3v2-cli': ('mp3', make_id3v2_cli, view_id3, 'id3'),
    'lame-tags': ('mp3', make_lame_tags, view_id3, 'id3'),
    'kid3-mp3': ('mp3', make_kid3, view_id3, 'id3'),
    'kid3-m4a': ('m4a', make_kid3, view_mp4, 'mp4'),
    'kid3-flac': ('flac', make_kid3, view_vorbis, 'vorbis'),
    'ffmpeg-v23': ('mp3', make_ffmpeg(['-id3v2_version', '3'], 'mp3'), view_id3, 'id3'),
    'ffmpeg-v24': ('mp3', make_ffmpeg(['-id3v2_version', '4'], 'mp3'), view_id3, 'id3'),
    'ffmpeg-m4a': ('m4a', make_ffmpeg(['-c:a', 'aac'], 'm4a'), view_mp4, 'mp4'),
    'store-m4a': ('m4a', make_store_m4a, view_store_m4a, 'mp4'),
    'ffmpeg-ogg': ('ogg', make_ffmpeg(['-c:a', 'libvorbis'], 'ogg'), view_vorbis, 'vorbis'),
    'ffmpeg-opus': ('opus', make_ffmpeg(['-c:a', 'libopus'], 'opus'), view_vorbis, 'vorbis'),
    'ffmpeg-flac': ('flac', make_ffmpeg([], 'flac'), view_vorbis, 'vorbis'),
    'ffmpeg-wav': ('wav', make_ffmpeg([], 'wav'), view_id3_and_chunks, 'id3'),
    'ffmpeg-aiff': ('aiff', make_ffmpeg(['-write_id3v2', '1'], 'aiff'), view_id3_and_chunks, 'id3'),
    'ffmpeg-wma': ('wma', make_ffmpeg(['-c:a', 'wmav2'], 'wma'), view_asf, 'asf'),
    'typed-wma': ('wma', make_typed_wma, view_asf, 'asf'),
    'ffmpeg-wv': ('wv', make_ffmpeg(['-c:a', 'wavpack'], 'wv'), view_ape, 'ape'),
    'opusenc': ('opus', make_opusenc, view_vorbis, 'vorbis'),
    'flac-ogg': ('oga', make_flac_ogg, view_vorbis, 'vorbis'),
    'flac-picture': ('flac', make_flac_picture, view_flac_picture_blocks, 'vorbis'),
    'sox-ogg': ('ogg', make_sox, view_vorbis, 'vorbis'),
    'sox-flac': ('flac', make_sox, view_vorbis, 'vorbis'),
    'sox-aiff': ('aiff', make_sox, view_id3_and_chunks, 'id3'),
    'aiff-comments': ('aiff', make_aiff_comments, view_id3_and_chunks, 'id3'),
}


def make_writer_file(name, path, source, work):
    """Runs the writer's commands; False (and a line saying so) when one of its tools is missing."""
    suffix, make, view, family = WRITERS[name]
    steps = make(path, source, work)
    for step in steps:
        if not callable(step) and shutil.which(step[0]) is None:
            print('differential: %s skipped, %s is not installed' % (name, step[0]))
            return False
    env = dict(os.environ, HOME=work)  # kid3-cli keeps its settings there
    for step in steps:
        if callable(step):
            step()
        else:
            subprocess.run(step, check=True, env=env, stdout=subprocess.DEVNULL)
    return True


# ---------------------------------------------------------------------------------------------
# Comparing

def strings(value, change):
    """The value with change applied to every text inside it."""
    if isinstance(value, str):
        return change(value)
    if isinstance(value, list):
        return [strings(x, change) for x in value]
    if isinstance(value, dict):
        return {k: strings(x, change) for k, x in value.items()}
    return value


ARTIST_KEYS = {'id3': 'TPE1', 'vorbis': 'artist', 'mp4': '\xa9ART', 'ape': 'artist', 'asf': 'Author'}
ARTISTS_KEYS = {'id3': 'TXXX:Artists', 'vorbis': 'artists', 'mp4': '----:com.apple.iTunes:ARTISTS',
                'ape': 'artists', 'asf': 'WM/ARTISTS'}


def artist_texts(family, value):
    if value is None:
        return []
    if family == 'id3':
        return value['text']
    if family == 'ape':
        return value[1]
    return value


def chunk_texts(view):
    """The texts of a view's AIFF text chunks and RIFF INFO entries, each comment of a "COMT"."""
    texts = set()
    for key, values in view.items():
        if key.startswith('chunk ') or key.startswith('info '):
            for value in values:
                texts.update([value] if isinstance(value, str) else [comment[2] for comment in value])
    return texts


def copied_from_other_tags(key, before, after, view_before, view_after):
    """An AIFF text chunk that a save adds with a value the file's ID3v2 chunk held, or an ID3v2
    frame it adds with texts the file's text chunks held: each tag gets the values of the others
    that it has fields for."""
    if re.match(r'[A-Z0-9]{4}', key) and before is None and isinstance(after, dict) and after.get('text'):
        return all(text in chunk_texts(view_before) for text in after['text'])
    held = json.dumps(view_before, ensure_ascii=False)
    if key.startswith('chunk ') and before is None and after is not None:
        return all(json.dumps(x, ensure_ascii=False)[1:-1] in held for x in after)
    if key == '<chunks>' and before is not None and after is not None and after[:len(before)] == before:
        return all(view_before.get('chunk ' + x) is None and view_after.get('chunk ' + x) is not None
                   and copied_from_other_tags('chunk ' + x, None, view_after['chunk ' + x], view_before, view_after)
                   for x in after[len(before):])
    return False


def documented(family, key, before, after, view_after=None):
    """Whether the key's change is one every save makes (see "What a save writes besides the
    changes" in the README)."""
    if family == 'id3' and key == 'TDTG':
        return True  # the tagging date
    if family == 'id3' and key == 'TDRC' and before is None and after is not None \
            and [len(t) for t in after.get('text', [])] == [4]:
        # the ID3v1 tag beside an ID3v2 tag without a recording date: mutagen shows its year
        return True
    if key == ARTISTS_KEYS[family] and before is None:
        return True  # the artists field beside the artist
    if key == ARTIST_KEYS[family] and len(artist_texts(family, after)) == 1 \
            and artist_texts(family, after)[0] in artist_texts(family, before):
        # "several artists in an extra field": one artist alone, a joint one ("A & B") first
        return True
    if family == 'vorbis' and key == 'encoder' and after is not None \
            and len([x for x in after if x not in (before or [])]) <= 1:
        return True  # the encoder name of the comment header
    if family == 'asf' and before is not None and after is None \
            and any(k != key and k.lower() == key.lower() and x == before for k, x in (view_after or {}).items()):
        return True  # an equal copy of a value under another spelling of its name is written once
    partner = WRITTEN_BOTH.get(family, {}).get(key)
    if partner and before is None and after is not None and (view_after or {}).get(partner) == after:
        return True  # a count or a country written under both names readers know
    if family == 'asf' and before is not None and strings(before, crlf) == after:
        return True  # line breaks take the format's form, CR LF
    if family == 'id3' and key == 'TDRC' and before is not None and after is not None \
            and [t + ':00' for t in before.get('text', [])] == after.get('text'):
        return True  # ID3v2.3: a time of day to the minute goes into TIME, which holds a whole minute
    return False


# Keys a save writes under both of their names, each the other's copy.
WRITTEN_BOTH = {
    'vorbis': {'tracktotal': 'totaltracks', 'totaltracks': 'tracktotal', 'disctotal': 'totaldiscs',
               'totaldiscs': 'disctotal', 'releasecountry': 'country', 'country': 'releasecountry'},
    'ape': {'releasecountry': 'country', 'country': 'releasecountry'},
}


def crlf(text):
    return re.sub(r'\r?\n', '\r\n', text)


def flac_pictures_as_blocks(fmt, before, after):
    """The before view with the pictures of a FLAC file's METADATA_BLOCK_PICTURE fields among
    its picture blocks, where the save writes every picture of a FLAC file and FLAC readers
    look for them (see the README), when the save put them there."""
    if fmt != 'vorbis-flac' or 'metadata_block_picture' not in before or 'metadata_block_picture' in after:
        return before
    fields = before['metadata_block_picture']
    blocks = before.get('<picture block>', [])
    if after.get('<picture block>') not in (blocks + fields, fields + blocks):
        return before
    moved = {k: v for k, v in before.items() if k != 'metadata_block_picture'}
    moved['<picture block>'] = after['<picture block>']
    return moved


# Frames whose texts the program splits at "/" and "; " when it writes ID3v2.3 (by default).
SPLIT_FRAMES = {'TBPM', 'TCMP', 'TDAT', 'TDEN', 'TDLY', 'TDOR', 'TDRC', 'TDRL', 'TDTG', 'TIME', 'TLAN', 'TLEN',
                'TORY', 'TSIZ', 'TSRC', 'TYER'}


def as_read(fmt, family, key, value):
    """The value as the program reads it by design: the texts of an ID3v2.3 tag are split at
    "/", where old writers (mutagen among them) separate values, and in some frames also at
    "; "; equal copies of a value go."""
    if value is not None and family == 'id3' and fmt == 'id3v23-mp3' and isinstance(value.get('text'), list):
        parts = [part for t in value['text'] for part in t.split('/')]
        if key in SPLIT_FRAMES:
            parts = [p for part in parts for p in part.split('; ')]
        value = dict(value, text=parts)
    return once_each(value)


def as_written(fmt, family, key, value):
    """The value as the documented conversions leave it: an ID3v2.3 tag (every ID3v2 tag is
    saved so) holds a user text's values joined by "/" where the program's reader splits them
    there, else separated as in 2.4; both read as one here."""
    if value is not None and family == 'id3' and key.startswith('TXXX:') and isinstance(value.get('text'), list):
        value = dict(value, text=['/'.join(value['text'])])
    return value


def once_each(value):
    """The value without repeats in its lists (equal copies of a value go at every save)."""
    if isinstance(value, list):
        value = [once_each(x) for x in value]
        return [x for i, x in enumerate(value) if x not in value[:i]]
    if isinstance(value, dict):
        return {k: once_each(x) for k, x in value.items()}
    return value


# Changes of whole texts that other work mends, tried on a difference in this order; the
# difference is known when both sides agree after them: (change, name).
TEXT_CHANGES = []

# Differences this test found that are not mended yet, each named for the lead; a difference
# is let pass when its format and key match and it fits the check (None: any difference).
KINDS = {'text', 'binary', 'external', 'freeform', 'ASFUnicodeAttribute'}


def is_empty(value):
    """Whether the value holds no text or data: kinds, data types and empty bytes aside."""
    return not any(isinstance(x, str) and x.strip() and x not in KINDS and not x.startswith('bytes:0:')
                   for x in flat(value))


def without_empty(value):
    """The value without its empty entries and texts."""
    if isinstance(value, list):
        return [without_empty(x) for x in value
                if not (isinstance(x, list) and is_empty(x)) and not (isinstance(x, str) and not x.strip())]
    return value


def emptied(b, a):
    """The empty values are gone, or the whole key with them."""
    return b is not None and (is_empty(b) and a is None or a is not None and without_empty(b) == a)


def zero_gain(b, a):
    """A replay gain or peak of 0 (\"+0.00 dB\") is gone."""
    if b is None or a is not None:
        return False

    def number(text):
        text = text.strip()
        if text.lower().endswith('db'):
            text = text[:-2].strip()
        try:
            return float(text)
        except ValueError:
            return None
    texts = [x for x in flat(b) if isinstance(x, str)]
    return bool(texts) and all(number(t) == 0 for t in texts)


NOT_MENDED = [
    (r'^id3', r'^(PCST|USLT)', 'an ID3v2 podcast flag of value 0, or lyrics without text, are not written', emptied),
    (r'.', r'(?i)replaygain_(track|album)_(gain|peak)',
     'a replay gain or peak of 0 stands for one never measured and is not written', zero_gain),
    (r'^id3', r'^TIPL$', 'the people of the roles the program knows (producer, mix...) move behind the others',
     lambda b, a: b is not None and a is not None
     and sorted(map(json.dumps, b.get('people', []))) == sorted(map(json.dumps, a.get('people', [])))),
]


def flat(value):
    if isinstance(value, list):
        return [y for x in value for y in flat(x)]
    if isinstance(value, dict):
        return [y for k, x in sorted(value.items()) if k not in ('lang', 'desc', 'mime', 'type')
                for y in flat(x)]
    return [value]


def compare(family, fmt, before, after, album):
    """(failures, known): lines naming each key whose view differs."""
    failures, known = [], []
    view_before = before
    before = flac_pictures_as_blocks(fmt, before, after)
    for key in sorted(set(before) | set(after), key=str):
        b, a = before.get(key), after.get(key)
        if key == ALBUM_KEYS[family] or key == 'info IPRD':
            if a is None or album not in json.dumps(a, ensure_ascii=False):
                failures.append('%s: the album was not saved (%s)' % (key, shorten(a)))
            continue
        b, a = as_read(fmt, family, key, b), as_read(fmt, family, key, a)
        if as_written(fmt, family, key, b) == as_written(fmt, family, key, a) \
                or documented(family, key, b, a, after) \
                or copied_from_other_tags(key, b, a, view_before, after):
            continue
        line = '%s: before %s; after %s' % (key, shorten(b), shorten(a))
        points = [name for fmt_pattern, key_pattern, name in KNOWN_FAILURES
                  if re.search(fmt_pattern, fmt) and re.search(key_pattern, key)]
        points += ['reader: ' + name for fmt_pattern, key_pattern, applies, name in READER_LIMITS
                   if re.search(fmt_pattern, fmt) and re.search(key_pattern, key) and applies(b, a)]
        if not points:
            # Changes of texts that other work mends, then what this test found and is not
            # mended yet, on what is left of the difference.
            nb, na = b, a
            for change, name in TEXT_CHANGES:
                cb, ca = once_each(strings(nb, change)), once_each(strings(na, change))
                if cb != nb or ca != na:
                    nb, na = cb, ca
                    points.append(name)
            nb, na = as_written(fmt, family, key, nb), as_written(fmt, family, key, na)
            if nb != na and not documented(family, key, nb, na, after):
                found = ['not mended: ' + name for fmt_pattern, key_pattern, name, applies in NOT_MENDED
                         if re.search(fmt_pattern, fmt) and re.search(key_pattern, key)
                         and (applies is None or applies(nb, na))]
                points = points + found if found else []
        if points:
            known.append('[%s] %s' % ('; '.join(points), line))
        else:
            failures.append('%s: before %s; after %s' % (key, json.dumps(b, ensure_ascii=False),
                                                         json.dumps(a, ensure_ascii=False)))
    return failures, known


def shorten(value):
    if value is None:
        return '(none)'
    text = json.dumps(value, ensure_ascii=False)
    return text if len(text) <= 600 else text[:600] + '...(%d characters)' % len(text)


# ---------------------------------------------------------------------------------------------

# ---------------------------------------------------------------------------------------------
# The program's own read-back: the item lists of three loads (before any save, after a save
# without a change, after the save of the album) are equal but for the album and what the
# README lists under "What a save writes besides the changes".

def load_items(tagtool, folder, env):
    """{file name: {tag type: [item, ...]}} as `tagtool read` reports the folder's files."""
    run = subprocess.run([tagtool, 'read', folder], capture_output=True, text=True, env=env)
    loads = {}
    for line in run.stdout.splitlines():
        report = json.loads(line)
        loads[os.path.basename(report['path'])] = report['tags'] if report.get('error') is None \
            else {'<error>': [report['error']]}
    return loads


# Items every save renews: the tagging date.
RENEWED_ITEMS = {'TaggingDate'}
# Tags a save writes beside those a file held: an ID3v1 tag beside the ID3v2 tag of MPEG audio,
# an ID3v2 chunk in Wave and AIFF files.
ADDED_TAGS = {'Id3v1': r'\.mp3$', 'Id3v2': r'\.(wav|aiff)$'}
# Tags whose fields a save writes in the order of their item types.
ORDERED_BY_TYPE = {'Id3v2', 'Id3v1', 'Mp4', 'Ape', 'Asf'}


def item_key(item):
    return json.dumps(item, sort_keys=True, ensure_ascii=False)


def converted_for_23(name, tag, before, after):
    """The lists without the frames kept as read whose bytes the conversion of an ID3v2.4 tag to
    version 2.3 changed (a text encoding 2.3 does not have): such a frame's key stays."""
    if tag != 'Id3v2' or name.startswith('id3v23'):
        return before, after
    kinds = lambda items: sorted(x.get('key') for x in items if x['item'] == 'UnknownId3v2Data')
    if kinds(before) != kinds(after):
        return before, after
    return ([x for x in before if x['item'] != 'UnknownId3v2Data'],
            [x for x in after if x['item'] != 'UnknownId3v2Data'])


def documented_items(tag, before, after, others):
    """The two lists without what the README lists as a save's own changes: equal copies of a
    value go; the artists field is written beside the artist where it was missing; each tag
    gets the values of the file's other tags (others) that it has fields for; the fields of
    some formats go in the order of their item types."""
    before = [x for i, x in enumerate(before) if item_key(x) not in map(item_key, before[:i])]
    if not any(x['item'] == 'AdditionalArtists' for x in before):
        after = [x for x in after if x['item'] != 'AdditionalArtists']
    held = set(map(item_key, before))
    after = [x for x in after if item_key(x) in held or not copied(x, others)]
    if tag in ORDERED_BY_TYPE:
        before, after = sorted(before, key=item_key), sorted(after, key=item_key)
    return before, after


def copied(item, others):
    """Whether the item holds a value of another tag of the file (others: item type and value
    pairs) in the form of its own tag: a date may be shorter there."""
    value = item.get('value')
    return any(t == item['item'] and (x == value or (t.endswith('Date') and value and x.startswith(value)))
               for t, x in others)


def flac_pictures_in_blocks(name, tag, before, after):
    """The before list with its pictures where a FLAC file's pictures are read after a save that
    put them into picture blocks (see the README): behind the comment's fields."""
    if tag != 'VorbisComment' or not name.endswith('.flac'):
        return before
    pictures = lambda items: [x for x in items if x['item'] == 'Artwork']
    moved = pictures(after)
    if not moved or sorted(map(item_key, pictures(before))) != sorted(map(item_key, moved)) \
            or after[len(after) - len(moved):] != moved:
        return before
    return [x for x in before if x['item'] != 'Artwork'] + moved


def encoder_as_field(tag, before, after):
    """The before list with its encoder where the after list has it, where the save wrote the
    encoder name of the comment header as an "ENCODER" field (see the README): that field is
    read where it stands."""
    if tag != 'VorbisComment':
        return before
    encoders = lambda items: [x for x in items if x['item'] == 'Encoder']
    if encoders(before) != encoders(after) or len(encoders(after)) != 1:
        return before
    rest = [x for x in before if x['item'] != 'Encoder']
    at = after.index(encoders(after)[0])
    return rest[:at] + encoders(after) + rest[at:]


def item_differences(name, loads, album):
    """(failures, known) lines for one file over the three loads."""
    failures, known = [], []
    l0, l1, l2 = ({t: [x for x in items if x['item'] not in RENEWED_ITEMS] for t, items in load.items()}
                  for load in loads)
    if not any(x['item'] == 'Album' and x.get('value') == album for items in l2.values() for x in items):
        failures.append('items: the album was not read back after its save')
    for stage, before, after in (('the save without a change', l0, l1), ('the save of the album', l1, l2)):
        for tag in sorted(set(before) | set(after)):
            b, a = before.get(tag), after.get(tag)
            if b is None and tag in ADDED_TAGS and re.search(ADDED_TAGS[tag], name):
                continue
            b, a = b or [], a or []
            if stage == 'the save of the album':
                b = [x for x in b if x['item'] != 'Album']
                a = [x for x in a if x['item'] != 'Album']
            others = {(x['item'], x.get('value')) for t, items in before.items() if t != tag for x in items}
            b, a = documented_items(tag, b, a, others)
            b = encoder_as_field(tag, flac_pictures_in_blocks(name, tag, b, a), a)
            if stage == 'the save without a change':
                b, a = converted_for_23(name, tag, b, a)
            if list(map(item_key, b)) == list(map(item_key, a)):
                continue
            line = 'items of %s after %s: %s' % (tag, stage, list_difference(b, a))
            failures.append(line)
    return failures, known


def list_difference(before, after):
    """The items that went and came, in their order."""
    b, a = list(map(item_key, before)), list(map(item_key, after))
    lines = []
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(a=b, b=a, autojunk=False).get_opcodes():
        if op != 'equal':
            lines.append('%s %s -> %s' % (op, b[i1:i2], a[j1:j2]))
    return '; '.join(lines)


# ---------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tagtool', required=True)
    parser.add_argument('--seed', type=int, default=None)
    parser.add_argument('--count', type=int, default=2, help='files per format')
    parser.add_argument('--formats', default=','.join(FORMATS), help='formats of files mutagen tags')
    parser.add_argument('--writers', default='', help='other writers whose files join, or "all"')
    parser.add_argument('--work', default=None)
    parser.add_argument('--keep', action='store_true')
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2 ** 31)
    print('differential: seed %d' % seed, flush=True)
    rng = random.Random(seed)
    v = Values(rng)
    work = args.work or tempfile.mkdtemp(prefix='melo-differential-')
    os.makedirs(work, exist_ok=True)
    audio = os.path.join(work, 'audio')
    shutil.rmtree(audio, ignore_errors=True)
    os.makedirs(audio)
    # Made once for every run that shares the work folder, as the base files are.
    source = os.path.join(work, 'tone.wav')
    if not os.path.exists(source):
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=0.2',
                        '-ac', '2', '-ar', '44100', '-fflags', '+bitexact', '-map_metadata', '-1', '-f', 'wav',
                        source + '.part'],
                       check=True)
        os.replace(source + '.part', source)

    files = []  # (format, family, path, before view)
    for fmt in [f for f in args.formats.split(',') if f]:
        suffix, kinds_of, tagging, view, family = FORMATS[fmt]
        base = os.path.join(work, 'base-%s.%s' % (fmt, suffix))
        if not os.path.exists(base):
            command = encoder(suffix, source, base)
            if shutil.which(command[0]) is None:
                print('differential: %s skipped, %s is not installed' % (fmt, command[0]))
                continue
            subprocess.run(command, check=True)
        # Every kind goes into one of the files at least; the files share them out at random.
        kinds = kinds_of()
        rng.shuffle(kinds)
        for i in range(args.count):
            chosen = kinds[i::args.count] + rng.sample(kinds, min(len(kinds), 4))
            chosen = sorted(set(chosen) - {ALBUM_KEYS[family]}, key=str)
            path = os.path.join(audio, '%s-%d.%s' % (fmt, i, suffix))
            shutil.copyfile(base, path)
            tagging(path, v, chosen)
            files.append((fmt, family, path, view(path)))
    writers = list(WRITERS) if args.writers == 'all' else [w for w in args.writers.split(',') if w]
    for name in writers:
        suffix, make, view, family = WRITERS[name]
        path = os.path.join(audio, '%s.%s' % (name, suffix))
        if make_writer_file(name, path, source, work):
            files.append((name, family, path, view(path)))

    album = 'New album %d' % rng.randint(0, 999)
    env = dict(os.environ)
    home = os.path.join(work, 'home')
    os.makedirs(home, exist_ok=True)
    env.update({'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'), 'QT_QPA_PLATFORM': 'offscreen'})
    loads = [load_items(args.tagtool, audio, env)]
    for edit in (['--save-all'], ['--set', 'Album=' + album, '--save']):
        run = subprocess.run([args.tagtool, 'edit', audio] + edit, capture_output=True, text=True, env=env)
        if run.returncode != 0:
            print('differential: tagtool failed (%d): %s %s' % (run.returncode, run.stdout[-2000:],
                                                                run.stderr[-2000:]))
            return 1
        loads.append(load_items(args.tagtool, audio, env))

    failed = 0
    known_count = 0
    for fmt, family, path, before in files:
        view = FORMATS[fmt][3] if fmt in FORMATS else WRITERS[fmt][2]
        after = view(path)
        if re.search(ADDED_TAGS['Id3v2'], path) and not any(re.match(r'[A-Z0-9]{4}', k) for k in before):
            # The ID3v2 chunk a save adds to a Wave or AIFF file that had none.
            after = {k: x for k, x in after.items() if not re.match(r'[A-Z0-9]{4}', k) or k == 'TALB'}
        failures, known = compare(family, fmt, before, after, album)
        name = os.path.basename(path)
        item_failures, item_known = item_differences(name, [load.get(name, {}) for load in loads], album)
        for line in known + item_known:
            print('KNOWN %s %s' % (name, line))
        for line in failures + item_failures:
            print('FAIL %s %s' % (name, line))
        failed += bool(failures or item_failures)
        known_count += len(known) + len(item_known)
    print('differential: %d files, %d with differences, %d known differences (seed %d)'
          % (len(files), failed, known_count, seed))
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
