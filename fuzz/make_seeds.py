#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from the file formats' own rules: no ROM, no disk,
tape or snapshot made by anyone else. Run it again after changing it; the
output is deterministic.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- DSK files
def track_block(track, side, n, sectors, extended, block_size=None):
    """sectors: list of (id, n, st2, stored_length, fill)."""
    head = bytearray(256)
    head[0:12] = b"Track-Info\r\n"
    head[16], head[17], head[20], head[21] = track, side, n, len(sectors)
    data = bytearray()
    for i, (sid, sn, st2, length, fill) in enumerate(sectors):
        size = 128 << min(sn, 6)
        if extended and length:
            size = length
        if i < 29:
            e = 24 + 8 * i
            head[e:e + 8] = bytes([track, side, sid, sn, 0, st2]) + struct.pack("<H", length if extended else 0)
        data += bytes([fill]) * size
    block = head + data
    if block_size is not None:
        block = block[:block_size] + bytes(max(0, block_size - len(block)))
    return bytes(block)


def disk_header(extended, tracks, sides, track_size=0, table=()):
    h = bytearray(256)
    sig = b"EXTENDED CPC DSK File\r\nDisk-Info\r\n" if extended else b"MV - CPCEMU Disk-File\r\nDisk-Info\r\n"
    h[0:len(sig)] = sig
    h[48], h[49] = tracks, sides
    h[50:52] = struct.pack("<H", track_size)
    for i, v in enumerate(table):
        h[52 + i] = v
    return bytes(h)


def data_track(t, side=0, count=9, first=0xC1, n=2):
    return [(first + i, n, 0, 0, (t * 16 + i) & 0xFF) for i in range(count)]


def dsk_seeds():
    # A small standard data disk (4 tracks of nine 512-byte sectors).
    std = disk_header(False, 4, 1, 4864) + b"".join(
        track_block(t, 0, 2, data_track(t), False, 4864) for t in range(4))
    write("dsk_read_fuzz", "standard_4_tracks.dsk", std)
    # Extended, two sides, an unformatted track, odd sector sizes, a deleted sector.
    blocks = [
        track_block(0, 0, 2, data_track(0, count=3), True, 0x700),
        track_block(0, 1, 1, [(0x01, 1, 0x40, 0, 1), (0x02, 6, 0, 300, 2)], True, 0x600),
        track_block(2, 1, 0, [(0x41, 0, 0, 0, 3)], True, 0x200),
    ]
    ext = disk_header(True, 3, 2, table=(7, 6, 0, 0, 0, 2)) + b"".join(blocks)
    write("dsk_read_fuzz", "extended_two_sides.dsk", ext)
    # Hostile shapes the reader must refuse or bound.
    write("dsk_read_fuzz", "track_size_1.dsk", disk_header(False, 255, 255, 1) + bytes([29]) * 4096)
    write("dsk_read_fuzz", "out_of_table.dsk",
          disk_header(False, 2, 1, 768) + track_block(0, 0, 2, data_track(0, count=1), False, 768)
          + track_block(254, 254, 2, data_track(1, count=1), False, 768))
    write("dsk_read_fuzz", "extended_big_table.dsk", disk_header(True, 50, 5, table=[1] * 204) + bytes(512))
    write("dsk_read_fuzz", "header_only.dsk", disk_header(False, 40, 1, 4864))


def dsk_write_seeds():
    # Track records: track, side, size code, count, then per sector: shape
    # (bit 7 = any length, else N in the low bits; bit 6 = deleted), [length/64],
    # fill, id.
    def track(t, s, n, sectors):
        out = bytes([t, s, n, len(sectors)])
        for shape, fill, sid in sectors:
            out += bytes([shape, fill, sid])
        return out
    nine = [(2, i, 0xC1 + i) for i in range(9)]
    write("dsk_write_fuzz", "blank_like", b"".join(track(t, 0, 2, nine) for t in range(3)))
    write("dsk_write_fuzz", "sparse", track(0, 0, 2, nine[:2]) + track(9, 1, 1, [(1, 7, 1)]))
    write("dsk_write_fuzz", "mixed", track(0, 0, 6, [(6, 1, 1), (0x40 | 2, 2, 2)]) + track(1, 0, 0, [(0, 3, 3)]))


# ---------------------------------------------------------------- CDT files
def cdt(*blocks):
    return b"ZXTape!\x1a\x01\x14" + b"".join(blocks)


def u16(v):
    return struct.pack("<H", v)


def u24(v):
    return struct.pack("<I", v)[:3]


def cdt_seeds():
    std = b"\x10" + u16(1000) + u16(4) + bytes([0x2C, 1, 2, 3])
    turbo = b"\x11" + u16(2000) + u16(600) + u16(700) + u16(800) + u16(1600) + u16(50) + bytes([6]) + u16(10) \
        + u24(3) + bytes([0xAA, 0x55, 0xF0])
    tone = b"\x12" + u16(300) + u16(40)
    seq = b"\x13" + bytes([3]) + u16(11) + u16(22) + u16(33)
    pure = b"\x14" + u16(9) + u16(10) + bytes([3]) + u16(12) + u24(2) + bytes([0x5A, 0xC3])
    pause = b"\x20" + u16(7)
    stop = b"\x20" + u16(0)
    write("cdt_read_fuzz", "every_played_block.cdt", cdt(std, turbo, tone, seq, pure, pause, stop))
    skipped = (b"\x21" + bytes([4]) + b"name" + b"\x22" + b"\x23" + u16(2) + b"\x24" + u16(3) + b"\x25"
               + b"\x26" + u16(1) + u16(2) + b"\x27" + b"\x28" + u16(2) + b"ab" + b"\x2a" + u32(0)
               + b"\x2b" + u32(1) + b"\x01" + b"\x30" + bytes([2]) + b"hi" + b"\x31" + bytes([5, 2]) + b"ok"
               + b"\x32" + u16(1) + b"\x00" + b"\x33" + bytes([1, 0, 1, 2])
               + b"\x35" + b"CUSTOM INF" + u32(2) + b"\x01\x02" + b"\x5a" + b"XTape!\x1a\x01\x14"
               + b"\x15" + u16(79) + u16(0) + bytes([8]) + u24(1) + b"\x01" + b"\x18" + u32(1) + b"\x00"
               + b"\x19" + u32(1) + b"\x00" + b"\x4b" + u32(1) + b"\x00")
    write("cdt_read_fuzz", "control_blocks.cdt", cdt(skipped, tone))
    write("cdt_read_fuzz", "empty.cdt", cdt())
    write("cdt_read_fuzz", "unknown_block.cdt", cdt(tone, b"\x16\x00"))


def u32(v):
    return struct.pack("<I", v)


# ---------------------------------------------------------------- SNA files
def sna_seeds():
    h = bytearray(256)
    h[0:8] = b"MV - SNA"
    h[0x10] = 1
    h[0x21:0x23] = u16(0xBFF0)   # SP
    h[0x23:0x25] = u16(0x4000)   # PC
    h[0x25] = 1                  # IM 1
    h[0x2F:0x3F] = bytes(range(0x40, 0x50))
    h[0x3F] = 0x54
    h[0x40] = 0x0D               # mode 1, both ROMs off
    h[0x43:0x55] = bytes([0x3F, 0x28, 0x2E, 0x8E, 0x26, 0, 0x19, 0x1E, 0, 7, 0, 0, 0x30, 0, 0xC0, 0, 0, 0])
    h[0x59] = 0x82
    h[0x5B:0x6B] = bytes([1, 0, 2, 0, 3, 0, 0, 0x38, 15, 15, 15, 0, 4, 0, 0xFF, 0xFF])
    h[0x6B:0x6D] = u16(64)
    ram = bytearray(64 * 1024)
    # At 0x4000: a loop that writes to the screen and the gate array.
    program = bytes([0xFB, 0x21, 0x00, 0xC0, 0x3E, 0xFF, 0x77, 0x23, 0x01, 0x00, 0x7F, 0xED, 0x79,
                     0x18, 0xF5])
    ram[0x4000:0x4000 + len(program)] = program
    write("sna_load_fuzz", "program_64k.sna", bytes(h) + bytes(ram))
    v3 = bytearray(h)
    v3[0x10] = 3
    v3[0x6D] = 0
    write("sna_load_fuzz", "version3_model0_64k.sna", bytes(v3) + bytes(ram))
    compressed = bytearray(h)
    compressed[0x6B:0x6D] = u16(0)
    write("sna_load_fuzz", "compressed_header.sna", bytes(compressed) + b"MEM0" + u32(4) + b"\x00" * 4)
    write("sna_load_fuzz", "truncated.sna", bytes(h) + bytes(100))


# ---------------------------------------------------------------- configuration
def config_seeds():
    required = "[drives]\ndrive_b = true\n[debugger]\nkeyboard = false\n"
    write("config_text_fuzz", "required_only.toml", required)
    write("config_text_fuzz", "every_table.toml", required + (
        "[file]\ndsk_path = \"disks\"\ncdt_path = 'tapes'\nsna_path = \"\"\"\nsnaps\"\"\"\n"
        "[crt]\nmask_min = 0.5\nmask_strength = 0.35\n"
        "[audio]\nvolume = 1\ntape_amplitude = -1\n"
        "[memory]\nextra_ram_banks = 0x10\n"
        "[mouse]\nenabled = true\n"
        "[keyboard]\ndefault_size_percent = 33\n"
        "[display]\nd = {a=[1,{b=2}]}\n# caf\u00e9\n"))
    write("config_text_fuzz", "unicode_key.toml", required + "\"\u00e9\" = 1\n")
    write("config_text_fuzz", "bad_syntax.toml", "[drives\ndrive_b = \n")


# ---------------------------------------------------------------- console lines
def console_seeds():
    write("console_fuzz", "monitor", "m 0x4000\nm 0x4000 0x3e\nd 0x4000\nj 0x4000\nn\nr\nl\ns 0xfe\nmr 0x4000\n")
    write("console_fuzz", "breakpoints", "b 0x4003\nb\nf 0x4003\nw 0xc000\nw\nfw 0xc000\ng\np\n")
    write("console_fuzz", "media", "blank new.dsk\ndisk new.dsk\ndisk eject\nblank b.dsk b\ndriveb on\n"
          "blank b.dsk b\nsnap s.sna\nsnapload s.sna\ntape none.cdt\ntape eject\n")
    write("console_fuzz", "settings", "vol 50\ntapevol 10\nram 2\npc\nmouse on\ndiag on\nt\nt calls\nhw\nhelp\n")


# ---------------------------------------------------------------- FDC port sequences
def fdc_seeds():
    # Operation bytes: kind in bits 0-1 (0: data out + value, 1: read data or
    # status (bit 2), 2: motor (bit 2) or time + value, 3: value repeated
    # (op >> 2) x 64 times).
    def out(*values):
        return b"".join(bytes([0, v]) for v in values)

    def reads(count):
        return bytes([1]) * count

    def repeat(value, times64):
        return bytes([3 | (times64 << 2), value])
    seek = out(0x0F, 0x00, 0x02) + out(0x08) + reads(2)
    read_data = out(0x46, 0x00, 0x02, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF) + reads(64)
    write_multi = out(0x45, 0x00, 0x02, 0x00, 0xC1, 0x02, 0xC3, 0x2A, 0xFF) + repeat(0x5A, 24) + reads(7)
    fmt = out(0x4D, 0x00, 0x02, 0x02, 0x2A, 0xE5) + out(2, 0, 0xC1, 2, 2, 0, 0xC2, 2) + reads(7)
    read_id = out(0x4A, 0x00) + bytes([2, 0xFF, 0x62, 0xFF]) + bytes([5]) + reads(7)
    write("fdc_ports_fuzz", "seek_read", bytes([0]) + seek + read_data)
    write("fdc_ports_fuzz", "multi_sector_write", bytes([0]) + seek + write_multi)
    write("fdc_ports_fuzz", "format_then_read_id", bytes([0]) + seek + fmt + read_id)
    write("fdc_ports_fuzz", "drive_b", bytes([3]) + out(0x07, 0x01) + out(0x08) + reads(2)
          + out(0x45, 0x01, 0x00, 0x00, 0xC1, 0x02, 0xC2, 0x2A, 0xFF) + repeat(0x11, 16) + reads(7))


def main():
    dsk_seeds()
    dsk_write_seeds()
    cdt_seeds()
    sna_seeds()
    config_seeds()
    console_seeds()
    fdc_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
