#!/usr/bin/python3
"""Makes a large WAV file for the save benchmark: a header and MiB mebibytes of silent 44.1 kHz
16-bit stereo audio, written as a sparse file (the zeros take no disk space and no time).
With --front-list BYTES an INFO list of that size stands in front of the audio, as some
encoders write it; a save that drops it (it is larger than the padding a save keeps) moves
the audio.

usage: make-large-wav.py PATH MiB [--front-list BYTES]
"""
import argparse
import struct


def chunk(chunk_id, payload):
    padded = payload + (b"\0" if len(payload) % 2 else b"")
    return chunk_id + struct.pack("<I", len(payload)) + padded


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("path")
    parser.add_argument("mib", type=int)
    parser.add_argument("--front-list", type=int, default=0)
    args = parser.parse_args()

    data_size = args.mib * 1024 * 1024
    fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16))
    front = b""
    if args.front_list > 0:
        text = b"x" * max(1, args.front_list - 12 - 9) + b"\0"
        front = chunk(b"LIST", b"INFO" + chunk(b"ICMT", text))
    head = b"WAVE" + fmt + front + b"data" + struct.pack("<I", data_size)
    riff_size = len(head) + data_size
    with open(args.path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", riff_size) + head)
        f.truncate(8 + riff_size)


if __name__ == "__main__":
    main()
