#!/usr/bin/env python3
"""Writes the sample ad folders served by `ludo-server --ad-dir ads --house-ads-dir house`:
plain banded pictures made here (no outside artwork), the creative list and the house-ad line."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, bands):
    """An RGB PNG of horizontal bands, each (r, g, b) an equal share of the height."""
    rows = bytearray()
    for y in range(height):
        r, g, b = bands[y * len(bands) // height]
        rows += b"\x00" + bytes((r, g, b)) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def write(relative, data):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


write("ads/spring-sale.png", png(540, 960, [(46, 125, 50), (255, 235, 59), (46, 125, 50)]))
write("ads/city-puzzle.png", png(540, 960, [(21, 101, 192), (255, 255, 255), (21, 101, 192), (255, 255, 255)]))
write("ads/reward-reel.png", png(540, 960, [(106, 27, 154), (255, 143, 0), (106, 27, 154)]))
write("ads/creatives.txt",
      "# picture link [view-seconds]\n"
      "spring-sale.png https://example.com/spring-sale 15\n"
      "city-puzzle.png market://details?id=com.example.citypuzzle 15\n"
      "reward-reel.png https://example.com/reward-reel 10\n")
write("house/house-ad.txt", "com.example.citypuzzle;1-4-9\n")
write("house/Android_PNG/Portrait/com.example.citypuzzle.png", png(540, 960, [(0, 137, 123), (255, 255, 255), (0, 137, 123)]))
write("house/Android_PNG/Landscape/com.example.citypuzzle.png", png(960, 540, [(0, 137, 123), (255, 255, 255), (0, 137, 123)]))
