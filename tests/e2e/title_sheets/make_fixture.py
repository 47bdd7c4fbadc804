#!/usr/bin/env python3
"""Writes the fixture of the title-sheets end-to-end test.

input/     the workspace before the run: sys/ (Dozozi32.ini, Dozozi.ini and a
           drive map making D: the workspace root), pat/ (PatternFolder
           D:\\pat\\ with the code tables L1.txt, L2.txt, L3.txt), oldpat/ (an
           empty OldPatternFolder, made by the test) and old/B-1/, a borehole folder with one
           layer and all seven old title files.
expected/  B-1/: the whole destination folder after the run; pat/: the three
           code tables after the run.
tables-other/
           other L1.txt, L2.txt and L3.txt, put in pat/ in place of those of
           input/ by the test of other lookups; expected-other-tables/ holds
           the files that then differ from expected/.
expected-no-l1/
           the files that differ from expected/ when pat/L1.txt is missing.
expected-empty-l2/
           the same when pat/L2.txt is empty.

Every field of the old title files holds a value of its own, so that a field
taken from the wrong position, or a cell written to the wrong line, shows.
Every expected line below is written out by hand from the layouts of the old
title files and of the new title sheets, with the reasoning beside it; nothing
here runs the converter. The files are committed; run this only after changing
the data. Text files are code page 932 with CR LF line ends.
"""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bytes(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def cp(text):
    return text.encode("cp932")


def lines(items):
    return b"".join(cp(line) + b"\r\n" for line in items)


def write_text(rel, items):
    write_bytes(rel, lines(items))


def record(fields):
    """One line of fields; a field given as ("q", text) is written in quotes."""
    out = []
    for f in fields:
        out.append('"' + f[1] + '"' if isinstance(f, tuple) else f)
    return ",".join(out)


for sub in ("input", "expected", "tables-other", "expected-other-tables", "expected-no-l1",
            "expected-empty-l2"):
    shutil.rmtree(os.path.join(HERE, sub), ignore_errors=True)

# ---------------------------------------------------------------------------
# System directory and pattern-data folders.
write_text("input/sys/Dozozi32.ini", ["[Dozozi32]", '"D:\\pat\\"'])
write_text("input/sys/Dozozi.ini", ["[Dozozi]", '"D:\\oldpat\\"'])
write_bytes("input/sys/drives.ini", b"D: = ..\n")

# L1.txt: code 3 holds a name of 12 bytes in quotes with a leading blank; a
# second record of code 3 follows (the first one counts); the largest code is
# 12 and the last line has no line end.
L1_IN = lines(["1,人力", '3," ロータリー式"', "3,重複名"]) + cp("12,オーガー")
# L2.txt: code 2 holds a name with blanks at both ends (kept in quotes); the
# largest code is 5; the file ends with an end-of-file byte.
L2_IN = lines(["1,一般土木", '2,"  建築 "', "5,河川"]) + b"\x1a"
# L3.txt: no record of code 7.
L3_IN = lines(["1,粘土", "2,砂", "4,礫"])
write_bytes("input/pat/L1.txt", L1_IN)
write_bytes("input/pat/L2.txt", L2_IN)
write_bytes("input/pat/L3.txt", L3_IN)

# ---------------------------------------------------------------------------
# The old-layout borehole folder.
S = "input/old/B-1/"
# One layer with no soil: enough for the run to accept the folder.
write_text(S + "N1A.TXT", ["1,1.50,0,0,0,0,0,0"])

TITL1 = [
    ("q", "北部幹線  "),       # 1  joined with 2
    ("q", "  道路改良工事"),   # 2
    "No.3",                    # 3  (0, 1)
    "令和5年度",               # 4  (0, 2)
    "K-0507",                  # 5  (0, 12)
    ("q", "神奈川県横須賀市  "),  # 6  joined with 7
    ("q", "  長井一丁目"),     # 7
    "使わない8",               # 8  not used
    "使わない9",               # 9  not used
    "2023",                    # 10 (0, 4) in 4
    "7",                       # 11 (1, 4) in 2
    ("q", " 3 "),              # 12 (2, 4) in 2, trimmed first
    "98",                      # 13 (3, 4) in 4
    "１２",                    # 14 (4, 4) in 2 characters: two full-width digits fit
    "123",                     # 15 (5, 4) in 2: loses its leading character
    "03",                      # 16 (0, 13) L1 code, 3 as a number
    "φ86mm",                   # 17 (1, 13)
    "7",                       # 18 (0, 14) L3 code, not in L3.txt
    "深度10m",                 # 19 (1, 14)
    "佐藤花子",                # 20 (0, 9)
    "高橋次郎",                # 21 (0, 10)
    "ｸﾛｰﾗｰ型",                 # 22 (0, 22)
    "YBM-05",                  # 23 (0, 21)
    "孔口標高 12.35m",         # 24 (0, 15)
    "TP",                      # 25 (0, 16)
    "GL-0.50m",                # 26 (0, 17)
    "2",                       # 27 (0, 18) L2 code
    "最終頁",                  # 28 (0, 11)
]
assert len(TITL1) == 28
# Fields 1 to 14 on the first line, 15 to 28 on the second: a record takes its
# 28 fields from whichever lines they stand on.
write_text(S + "titl1.txt", [record(TITL1[:14]), record(TITL1[14:])])

TITL2 = [
    ("q", "株式会社  "),   # 1  joined with 2
    ("q", "  関東地質"),   # 2
    "山田太郎",            # 3  (0, 6)
    "045-123-4567",        # 4  (0, 7)
    "35",                  # 5  latitude degrees, in 3
    "7",                   # 6  latitude minutes, in 2
    "22.5",                # 7  latitude seconds, in 5
    "139",                 # 8  longitude degrees, in 3
    ("q", " 42 "),         # 9  longitude minutes, trimmed, in 2
    "30.2",                # 10 longitude seconds, in 5
    "YSO-1型",             # 11 (0, 23)
    "ｺｱﾁｭｰﾌﾞ",             # 12 (0, 24)
    "二重管",              # 13 (0, 25)
    "ＴＯＨＯ",            # 14 (0, 26)
    "鈴木一郎",            # 15 (0, 8)
]
assert len(TITL2) == 15
write_text(S + "titl2.txt", [record(TITL2)])

TITL21 = [
    ("q", "一次  "),   # 1 joined with 2
    ("q", "  調査"),   # 2
    "2023年",          # 3 (0, 29) 4 bytes: "2023" (年 cut off)
    "8",               # 4 (1, 29) 2 bytes: "8 "
    "1",               # 5 (2, 29) 2 bytes: "1 "
    ("q", " 24"),      # 6 (3, 29) 4 bytes, as read: " 24 "
    "９",              # 7 (4, 29) 2 bytes: one double-byte character
    "30日",            # 8 (5, 29) 2 bytes: "30"
    ("q", "   "),      # 9 (0, 30) blank: seven blanks
]
assert len(TITL21) == 9
write_text(S + "titl21.txt", [record(TITL21)])

TITL3 = [
    "2023",          # 1  (0, 68) 4 bytes
    "10",            # 2  (1, 68) 2 bytes
    "5",             # 3  (2, 68) 2 bytes: "5 "
    "令和六年",      # 4  (3, 68) 4 bytes: "令和"
    "1",             # 5  (4, 68) 2 bytes: "1 "
    "31",            # 6  (5, 68) 2 bytes
    "孔内水位",      # 7  (0, 69)
    "GL-2.35m",      # 8  (0, 70)
    "標準貫入試験",  # 9  (0, 71)
    "乱さない試料",  # 10 (0, 72)
    "現場透水試験",  # 11 (0, 73)
]
assert len(TITL3) == 11
# A second record follows; only the first record of a title file is read.
write_text(S + "titl3.txt", [record(TITL3), record([f"二行目{k}" for k in range(1, 12)])])

TITL4 = ["世界測地系", "ｺｱ箱3箱", "写真24枚", "A4縦", "備考四", "測量会社"]  # (0, 74)-(0, 79)
# One field a line: the six fields of the record stand on six lines.
write_text(S + "titl4.txt", TITL4)

TITL5 = [f"五-{k:02}" for k in range(1, 31)]  # (0, 80)-(0, 109)
TITL5[2] = ("q", "五-03,カンマ")     # field 3: a quoted value holding a comma
TITL5[13] = "未使用14"               # field 14: on no sheet
TITL5[19] = ("q", "  五-20")         # field 20: taken as read, leading blanks kept
write_text(S + "titl5.txt", [record(TITL5)])

G102 = [
    ("q", " 備考:"),          # first: trailing blanks removed (none), leading kept
    ("q", "  孔口標高は  "),  # middle: blanks removed at both ends
    ("q", " 仮ＢＭより "),    # middle
    "",                       # empty middle field: adds nothing
    ("q", "  測定 "),         # last: leading blanks removed, trailing kept
]
write_text(S + "g102.txt", [record(G102)])


def value(f):
    return f[1] if isinstance(f, tuple) else f


def f1(k):
    return value(TITL1[k - 1])


def f2(k):
    return value(TITL2[k - 1])


def f21(k):
    return value(TITL21[k - 1])


def f3(k):
    return value(TITL3[k - 1])


def f5(k):
    return value(TITL5[k - 1])


# ---------------------------------------------------------------------------
# Expected destination folder: X1.txt, the three title sheets; N1A.TXT and
# every old title file are gone.
E = "expected/B-1/"
# X1.txt: number right-aligned in 3, depth right-aligned in 7, the empty
# pattern code and the empty description of a layer without soil.
write_text(E + "X1.txt", ["  1,   1.50,,"])

# titl01.txt, 23 lines.
TITL01 = [
    "北部幹線道路改良工事",  # 1  (0, 0): "北部幹線  " less trailing + "  道路改良工事" less leading
    "令和5年度",             # 2  (0, 2): titl1 field 4
    "No.3",                  # 3  (0, 1): titl1 field 3
    "2023",                  # 4  (0, 4): field 10 "2023" right-aligned in 4
    " 7",                    # 5  (1, 4): field 11 "7" right-aligned in 2
    " 3",                    # 6  (2, 4): field 12 " 3 " trimmed to "3", right-aligned in 2
    "  98",                  # 7  (3, 4): field 13 "98" right-aligned in 4
    "１２",                  # 8  (4, 4): field 14, two characters (four bytes) in 2 characters
    "23",                    # 9  (5, 4): field 15 "123": last 2 characters of "  123"
    "神奈川県横須賀市長井一丁目",  # 10 (0, 3): fields 6 and 7 joined
    " 35",                   # 11 (0, 19): titl2 field 5 in 3
    " 7",                    # 12 (1, 19): titl2 field 6 in 2
    " 22.5",                 # 13 (2, 19): titl2 field 7 in 5
    "139",                   # 14 (0, 20): titl2 field 8 in 3
    "42",                    # 15 (1, 20): titl2 field 9 " 42 " trimmed, in 2
    " 30.2",                 # 16 (2, 20): titl2 field 10 in 5
    "株式会社関東地質",      # 17 (0, 5): titl2 fields 1 and 2 joined
    "山田太郎",              # 18 (0, 6): titl2 field 3
    "045-123-4567",          # 19 (0, 7): titl2 field 4
    "鈴木一郎",              # 20 (0, 8): titl2 field 15
    "佐藤花子",              # 21 (0, 9): titl1 field 20
    "高橋次郎",              # 22 (0, 10): titl1 field 21
    "最終頁",                # 23 (0, 11): titl1 field 28
]
assert len(TITL01) == 23
assert TITL01[0] == f1(1).rstrip(" ") + f1(2).lstrip(" ")
assert TITL01[20] == f1(20) and TITL01[19] == f2(15)
write_text(E + "titl01.txt", TITL01)

# Mesh code of 35° 7' 22.5" N, 139° 42' 30.2" E:
#   a = (35 + 7/60 + 22.5/3600) * 1.5 = 35.1229166.. * 1.5 = 52.684375
#   b = 139 + 42/60 + 30.2/3600 = 139.7083888..
#   d1 = 52; d2 = 139 mod 100 = 39
#   a' = 0.684375 * 8 = 5.475 -> d3 = 5; b' = 0.7083888.. * 8 = 5.667111.. -> d4 = 5
#   d5 = whole part of 0.475 * 10 = 4; d6 = whole part of 0.667111.. * 10 = 6
#   "52" "39" "5" "5" "4" "6" -> 52395546 (the single-precision 30.2 is
#   30.2000007..; no digit is near a boundary)
MESH = "52395546"

# Lookups of the old titles (L1, then L2, then L3):
#   L1: cell (0, 13) "03" = 3 -> first record of code 3: " ロータリー式", trimmed
#       "ロータリー式" (12 bytes), left-aligned in 8 bytes: "ロータリ".
#   L2: cell (0, 18) "2" -> "  建築 " exactly as read.
#   L3: cell (0, 14) "7" -> no record: four blanks.
# Name-to-code step of the new sheets (L1, then L3, then L2):
#   L1 with "ロータリ": trimmed names 人力, ロータリー式, 重複名, オーガー; no match;
#       largest code 12 < 99 -> code 13, "13,ロータリ" appended; line 17 "13".
#   L3 with four blanks: no name matches a blank, and a blank name is never
#       added: line 21 is the fallback, one blank.
#   L2 with "  建築 ": trimmed "建築" against the names as read (一般土木,
#       "  建築 ", 河川): no match; largest 5 -> code 6, "6,建築" appended;
#       line 31 "6". Line 32 keeps the cell as it is, blanks included.
TITL02 = [
    "K-0507",         # 1  (0, 12): titl1 field 5
    "2023",           # 2  (0, 29): titl21 field 3 "2023年" cut to 4 bytes
    "8 ",             # 3  (1, 29): "8" in 2 bytes
    "1 ",             # 4  (2, 29): "1" in 2 bytes
    " 24 ",           # 5  (3, 29): " 24" as read, in 4 bytes
    "９",             # 6  (4, 29): one double-byte character, 2 bytes
    "30",             # 7  (5, 29): "30日" cut to 2 bytes
    "一次調査",       # 8  (0, 28): titl21 fields 1 and 2 joined
    "", "", "", "", "", "",  # 9 to 14 empty
    "YBM-05",         # 15 (0, 21): titl1 field 23
    "ｸﾛｰﾗｰ型",        # 16 (0, 22): titl1 field 22
    "13",             # 17 L1 code of line 18 (new)
    "ロータリ",       # 18 (0, 13)
    "φ86mm",          # 19 (1, 13): titl1 field 17
    "YSO-1型",        # 20 (0, 23): titl2 field 11
    " ",              # 21 L3 fallback
    "    ",           # 22 (0, 14): no L3 name
    "深度10m",        # 23 (1, 14): titl1 field 19
    "       ",        # 24 (0, 30): titl21 field 9 blank -> seven blanks
    "ｺｱﾁｭｰﾌﾞ",        # 25 (0, 24): titl2 field 12
    "二重管",         # 26 (0, 25): titl2 field 13
    "ＴＯＨＯ",       # 27 (0, 26): titl2 field 14
    "孔口標高 12.35m",  # 28 (0, 15): titl1 field 24
    "TP",             # 29 (0, 16): titl1 field 25
    "GL-0.50m",       # 30 (0, 17): titl1 field 26
    "6",              # 31 L2 code of line 32 (new)
    "  建築 ",        # 32 (0, 18)
    " 備考:孔口標高は仮ＢＭより測定 ",  # 33 (0, 27): g102 fields 1 to 5 joined
    "世界測地系",     # 34 (0, 74): titl4 field 1
    "ｺｱ箱3箱",        # 35 (0, 75)
    "写真24枚",       # 36 (0, 76)
    "A4縦",           # 37 (0, 77)
    "備考四",         # 38 (0, 78)
    "測量会社",       # 39 (0, 79): titl4 field 6
    MESH + "   ",     # 40 mesh code and three blanks
    "",               # 41 empty
]
assert len(TITL02) == 41
assert TITL02[1] == cp(f21(3) + "    ")[:4].decode("cp932")
assert TITL02[6] == cp(f21(8) + "  ")[:2].decode("cp932")
write_text(E + "titl02.txt", TITL02)

# titl03.txt, 40 lines.
TITL03 = [
    "2023",           # 1 (0, 68): titl3 field 1 in 4 bytes
    "10",             # 2 (1, 68)
    "5 ",             # 3 (2, 68): "5" in 2 bytes
    "令和",           # 4 (3, 68): "令和六年" cut to 4 bytes
    "1 ",             # 5 (4, 68)
    "31",             # 6 (5, 68)
] + [f"五-{k}" for k in range(15, 20)] + [
    "  五-20",        # 12 (0, 99): titl5 field 20 as read
] + [f"五-{k}" for k in range(21, 28)] + [  # 7 to 19: titl5 fields 15 to 27
    "現場透水試験",   # 20 (0, 73): titl3 field 11
    "GL-2.35m",       # 21 (0, 70): titl3 field 8
    "標準貫入試験",   # 22 (0, 71): titl3 field 9
    "五-28",          # 23 (0, 107): titl5 field 28
    "五-29",          # 24 (0, 108): titl5 field 29
    "乱さない試料",   # 25 (0, 72): titl3 field 10
    "五-30",          # 26 (0, 109): titl5 field 30
    "孔内水位",       # 27 (0, 69): titl3 field 7
    "五-01", "五-02",
    "五-03,カンマ",   # 30 (0, 82): the comma is part of the value, written as is
] + [f"五-{k:02}" for k in range(4, 14)]  # 28 to 40: titl5 fields 1 to 13; 14 on no sheet
assert len(TITL03) == 40
assert TITL03[6:19] == [f5(k) for k in range(15, 28)]
assert TITL03[27:40] == [f5(k) for k in range(1, 14)]
assert TITL03[19] == f3(11) and TITL03[26] == f3(7)
write_text(E + "titl03.txt", TITL03)

# The code tables after the run: L1.txt had no line end after its last line,
# so CR LF comes before the new record; L2.txt loses its end-of-file byte
# before the new record; L3.txt is unchanged.
write_bytes("expected/pat/L1.txt", L1_IN + b"\r\n" + lines(["13,ロータリ"]))
write_bytes("expected/pat/L2.txt", L2_IN[:-1] + lines(["6,建築"]))
write_bytes("expected/pat/L3.txt", L3_IN)


def titl02_with(changes):
    """TITL02 with lines (counted from 1) replaced."""
    out = list(TITL02)
    for line, text in changes.items():
        out[line - 1] = text
    return out


# ---------------------------------------------------------------------------
# Other code tables, the same borehole folder.
#   L1: no record of code 3 -> cell (0, 13) eight blanks; the name-to-code step
#       leaves a blank name alone: line 17 two blanks, nothing added.
#   L2: code 2 is written 02 -> equal as numbers: cell (0, 18) "建築" as read;
#       the step finds "建築" and takes the code text as read: line 31 "02".
#   L3: code 7 "砂質シルト" (10 bytes), trimmed and cut to 4 bytes: "砂質"; the
#       step compares "砂質" with the names as read, finds none, and the
#       largest code is 99, not below 99: line 21 one blank, nothing added.
write_text("tables-other/L1.txt", ["1,人力", "12,オーガー"])
write_text("tables-other/L2.txt", ["1,一般土木", "02,建築", "99,その他"])
write_text("tables-other/L3.txt", ["7,砂質シルト", "99,その他"])
write_text("expected-other-tables/B-1/titl02.txt", titl02_with({
    17: "  ", 18: " " * 8,
    21: " ", 22: "砂質",
    31: "02", 32: "建築",
}))
for name in ("L1.txt", "L2.txt", "L3.txt"):  # unchanged
    with open(os.path.join(HERE, "tables-other", name), "rb") as f:
        write_bytes("expected-other-tables/pat/" + name, f.read())

# ---------------------------------------------------------------------------
# No L1.txt: the lookups stop at once, so cells (0, 13), (0, 14) and (0, 18)
# keep the codes "03", "7" and "2" of titl1.txt. Those cells hold no names, so
# the name-to-code step takes nothing from them:
#   L1: the table is missing -> line 17 the fallback, two blanks; no L1.txt is
#       created.
#   L3: cell (0, 14) was never looked up -> line 21 the fallback, one blank;
#       L3.txt is not touched (its code 7 is not added as a name).
#   L2: cell (0, 18) was never looked up -> line 31 the fallback, one blank;
#       L2.txt is not touched (its end-of-file byte stays).
# Lines 22 and 32 show the cells as they stand, the codes "7" and "2".
write_text("expected-no-l1/B-1/titl02.txt", titl02_with({
    17: "  ", 18: "03",
    21: " ", 22: "7",
    31: " ", 32: "2",
}))
write_bytes("expected-no-l1/pat/L2.txt", L2_IN)
write_bytes("expected-no-l1/pat/L3.txt", L3_IN)

# ---------------------------------------------------------------------------
# An empty L2.txt: the L1.txt lookup is made as in expected/ ("ロータリ"); the
# L2.txt lookup finds the table empty, deletes it and stops, so cells (0, 18)
# and (0, 14) keep the codes "2" and "7" and name nothing. The name-to-code step:
#   L1 with "ロータリ": as in expected/, line 17 "13" and "13,ロータリ" appended.
#   L3: cell (0, 14) was never looked up -> line 21 the fallback, one blank;
#       L3.txt is not touched.
#   L2: gone -> line 31 the fallback, one blank; no L2.txt is created.
write_text("expected-empty-l2/B-1/titl02.txt", titl02_with({
    21: " ", 22: "7",
    31: " ", 32: "2",
}))
write_bytes("expected-empty-l2/pat/L1.txt", L1_IN + b"\r\n" + lines(["13,ロータリ"]))
write_bytes("expected-empty-l2/pat/L3.txt", L3_IN)
