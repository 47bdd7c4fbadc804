#!/usr/bin/env python3
"""Writes the fixture of the every-family end-to-end test.

input/     the workspace before the run: sys/ (Dozozi32.ini, Dozozi.ini and a
           drive map making D: the workspace root), pat/ (PatternFolder
           D:\\pat\\), oldpat/ (OldPatternFolder D:\\oldpat\\) and old/B-1/, one
           borehole folder in the old layout with every family of the sequence.
expected/  B-1/: the whole destination folder after the run; pat/: the files of
           the pattern-data folder that the run changes or creates (every other
           file of pat/, and all of oldpat/ and sys/, stay as they were).
expected-no-old-folder/
           the files that differ from expected/ when the same folder is
           converted without Dozozi.ini.

Every expected line below is written out by hand from the record layouts of
each family, with the reasoning beside it; nothing here runs the converter.
The files are committed; run this only after changing the data. Text files are
code page 932 with CR LF line ends; the pattern files are binary.
"""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bytes(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_text(rel, lines):
    write_bytes(rel, b"".join(line.encode("cp932") + b"\r\n" for line in lines))


for sub in ("input", "expected", "expected-no-old-folder"):
    shutil.rmtree(os.path.join(HERE, sub), ignore_errors=True)

B9 = " " * 9

# ---------------------------------------------------------------------------
# System directory.
write_text("input/sys/Dozozi32.ini", ["[Dozozi32]", '"D:\\pat\\"'])
write_text("input/sys/Dozozi.ini", ["[Dozozi]", '"D:\\oldpat\\"'])
write_bytes("input/sys/drives.ini", b"D: = ..\n")

# ---------------------------------------------------------------------------
# Old soil-name tables; field 6 is the old pattern number of the part.
write_text("input/oldpat/KISHITU.TXT", [
    "1,粘土,,,,3",
    "2,砂,,,,0",
    "3,礫,,,,0",
    "3,玉石,,,,9",  # same code: the first row (礫, no pattern) is the one used
])
write_text("input/oldpat/SHITU.TXT", ["1,シルト質,,,,2", "2,砂質,,,,1"])
write_text("input/oldpat/MAJIRI.TXT", ["1,礫混じり,,,,7"])
write_text("input/oldpat/KONNYU.TXT",
           ["1,貝殻,,,,0", "2,木片,,,,0", "3,腐植物,,,,0", "4,砂利,,,,0"])


# Old pattern files: 36-byte control records and 20-byte data records whose
# fields are number texts of four bytes. No MAPCNTL.DAT / MAPAT.DAT: the one
# registration of this run has no admixture, so they are never opened.
def old_control(first, number):
    return f"{first:>4}    {number:>4}".encode() + b" " * 24


def old_data(*records):
    return b"".join("".join(f"{v:>4}" for v in r).encode() for r in records)


# Soil-quality patterns 1 (records 1-2) and 2 (records 3-4); base-soil pattern 3.
write_bytes("input/oldpat/SIPCNTL.DAT", old_control(1, 1) + old_control(3, 2))
write_bytes("input/oldpat/SIPAT.DAT",
            old_data((1, 4, 0, 1, 1), (5, 8, 9, 60, 0), (5, 10, 0, 1, 1), (5, 0, 7, 64, 0)))
write_bytes("input/oldpat/KSPCNTL.DAT", old_control(1, 3))
write_bytes("input/oldpat/KSPAT.DAT", old_data((2, 3, 1, 1, 1), (1, 2, 3, 62, 0)))
# Flag names of N6.txt (L9) and of G40.txt (L22): exactly 15 rows each.
write_text("input/oldpat/L9.txt",
           ["1,標準貫入", "2,透水", "3,孔内水平載荷"] + [f"{k},予備" for k in range(4, 16)])
write_text("input/oldpat/L22.txt",
           ["1,透水", "2,密度", "3,", "4,特殊検層"] + [f"{k},予備" for k in range(5, 16)])
# Codes of N7.txt; the first row of a code counts (3 is 砂質土).
write_text("input/oldpat/L8.txt",
           ["12,粘性土,x", "3,砂質土,x", "7,礫質土,x", "3,重複,x", "123,岩,x"])

# ---------------------------------------------------------------------------
# PatternFolder.
write_text("input/pat/KISHITU.TXT", ["0001,粘土,,,0,0012", "0002,砂質粘土,,,0,0013"])
write_text("input/pat/XKISHITU.TXT", [
    "1000,礫混じり砂,    ,    ,    ,1000",
    "4000,特殊土,    ,    ,    ,4000",
])
write_text("input/pat/KONNYU.TXT",
           ["5,木片,,,0,0", "12,貝殻,,,0,0", "12345,砂利,,,0,0", "99,,,,0,0"])
write_text("input/pat/L1.txt", ["1,A"])
write_text("input/pat/L2.txt", ["1,B"])
write_text("input/pat/L3.txt", ["1,C"])
write_text("input/pat/l10.txt",
           ["100,砂岩", "120,細粒", "123,硬質", "5,泥岩", "105,軟質", "123,極硬質"])
write_text("input/pat/L4.txt", ["1,礫", "2,砂", "3,粘土", "2,細砂"])  # 2: last row wins
write_text("input/pat/L19.txt", ["5,五", "12,十二", "23,二三", "5,後五"])
write_text("input/pat/L13.txt", ["1,イチ", "2,ニ", "4,ヨン"])
write_text("input/pat/L16.txt", ["3,サン"])
write_text("input/pat/L17.txt", ["7,未使用,ナナ", "8,x,ハチ"])
write_text("input/pat/L14.txt", ["56,ゴロク", "2,二"])
write_text("input/pat/L15.txt", ["9,キュウ"])
write_text("input/pat/L18b.txt", ["1,ABCDE", "2,砂", "1,ZZ", "3,X"])
write_text("input/pat/L100.txt",  # 100 rows; row 1 has an empty name
           ["1,", "2,標準貫入試験", "3,現場透水試験", "4,孔内水平載荷試験", "5,密度検層"]
           + [f"{k},項目{k}" for k in range(6, 100)] + ["100,特殊検層100"])
write_text("input/pat/L23.txt", ["1,ボーリング,x,y", "2,試掘,x,y"])


# KS pattern files: patterns 12, 13, 1000 and 4001, one group of one line each
# (two data records a pattern). KOPAT.DAT / KOPCNTL.DAT are not there.
def control(first, last, number, text=b" " * 24):
    return struct.pack("<iih", first, last, number) + text


def data(*records):
    return b"".join(struct.pack("<5h", *r) for r in records)


P12 = [(1, 0, 0, 1, 1), (0, 0, 64, 64, 0)]
P13 = [(1, 0, 0, 1, 1), (0, 64, 64, 0, 0)]
P1000 = [(2, 0, 0, 1, 1), (0, 32, 64, 32, 0)]
P4001 = [(3, 0, 0, 1, 1), (32, 0, 32, 64, 0)]
write_bytes("input/pat/KSPCNTL.DAT",
            control(1, 2, 12) + control(3, 4, 13) + control(5, 6, 1000) + control(7, 8, 4001))
write_bytes("input/pat/KSPAT.DAT", data(*P12, *P13, *P1000, *P4001))

# ---------------------------------------------------------------------------
# The old-layout borehole folder.
S = "input/old/B-1/"
write_text(S + "N1A.TXT", [
    "1,1.50,0,0,1,0,0,0",        # 粘土: in KISHITU.TXT
    "2,12.3456789,1,0,2,0,0,0",  # 礫混じり砂: in XKISHITU.TXT only; long depth
    "3,5.00,0,1,1,0,2,3",        # シルト質粘土と砂質礫の互層: new, registered
    "4,6.00,0,0,0,0,0,0",        # empty description
    "5,7.25,0,1,1,0,2,3",        # the same alternation again: found now
    "6,8.00,0,1.5,1.0,0,0,0",    # 1.5 matches no code, 1.0 matches 1
])
write_text(S + "N4.TXT", ["1,1.00,,1", "2,2.50,,2", "3,3.00,,3", "4,4.00,,0", "5,5.00,,4"])
write_text(S + "N11.TXT", ["1,1.00,123,備考A", "2,2.00,105,", '3,3.00,5, "備考, 引用" 無視'])
write_text(S + "N3.TXT", ["1,1.00,0102,1 2 3", "2,2.00,03,", "3,3.00,01,01"])
write_text(S + "N3_1.txt", ["1,1.00,補足1", "2,2.00,補足2"])  # one record short
write_text(S + "N12.TXT", [
    '1,1.5,"テキストA, カンマ"',
    "2,,続き",
    "3,  ,さらにｶﾅ",
    "4,2.579,二つ目",
])
write_text(S + "G101.TXT", ['1,8.12,"第一"', '2,,"二"'])
write_text(S + "N5.TXT", [
    "1,1.00,50,28,4,5,6,7,8,9",
    "2,2.00,11,11,10,20,30,40,50,60",
    "3,3.00,7,0,1,2,3,4,5,1234",
    "4,4.00,-5,0,,,,,,",
    "5,5.00,1234,30,1,1,1,1,1,1",
])
write_text(S + "N5.hed", ["ヘッダ", "2行目"])
write_bytes(S + "N5.hd2", b"")  # empty: left where it is
write_text(S + "G30.TXT", ["1,1.00,5,12", "2,2.00,123,"])
write_text(S + "G31.TXT", ["1,1.00,1,2", "2,2.00,2.5,3.5"])
write_bytes(S + "G34.TXT", b"1,1.00,3,0\n2,2.00,3,3\n")  # LF line ends
write_text(S + "G35.TXT", ["1,1.00,7,8"])
write_text(S + "G32.TXT", ["1,1.00,1234567,2"])
write_text(S + "g33.txt", ["1,1.00,9,9"])  # old names come in any case
write_text(S + "G41.TXT", ["1,1.00,10,20,30", "2,2.00,1,2,3", "3,3.00,4,5,6"])
write_text(S + "G41A.txt", ["1,1.00,11,12,13,14", "2,2.00,21,22,23,1234"])
write_text(S + "G41B.txt", ["1,1.00,5,6", "2,2.00,7,8", "3,3.00,9,10"])
write_bytes(S + "MITUDO.TXT",  # no line end after the last record
            "1,1.00,1.85,2.70\r\n2,123.456789,,3".encode())
write_text(S + "x14.TXT", ["stale"])  # replaced by X14.txt, keeps its own name
write_text(S + "G72.TXT", ["1,1.00,  7,5,1,備考", "2,2.00,12,12,2,", "3,3.00,,,0,x",
                           "4,4.00,1,2,3,y"])
write_bytes(S + "N13.TXT", b"1,1.00,0203\r\n2,2.00,1\r\n\x1a")  # an end-of-file byte
write_text(S + "N6.txt", ["1,A1,1,1.50,2.5,3,4,100", '2,A2,2,3.00,0.25,12,1234," 101 "'])
write_text(S + "g40.TXT", [  # found whatever its case
    "1,B1,01,1.50,1.3,5,6,1101", "2,B2,9,8.12,1,0,0,001"])
write_text(S + "n7.TXT", [
    "1,C1,12,1.00,1.50,v1,w1",
    "2,C2,03,1.00,1.30,v2,w2",
    "3,C3,7,2.00,0,v3,w3",
    "4,C4,123,3.00,4.00,v4,w4",
    "5,C5,99,1,2,v5,w5",
])
write_text(S + "G9053.txt", ["1,0.5,0.00,29,100,1.5", "2,0.7,1.00,1,3,2", "3,0.9,3.00,5,0,7"])
write_text(S + "g9054.TXT",
           ["1,0.4,0.00,1.15,1,0", "2,0.6,1.00,3,2,1", "3,0.8,2.00,10,4,3", "4,1.25,3.00,1,1,1"])
write_text(S + "G9051.txt", ["1,0.3,0.00,1,2,3.5", "2,0.2,2.00,0,0,4.25"])
write_text(S + "G90511.txt", ["1,0.1,0.00,9,9,1.75", "2,0.4,1.00,9,9,8.12"])
G100 = b"\x00\x01G100 \x82\xa0\xff\r\nno line end"
write_bytes(S + "G100.TXT", G100)
write_text(S + "k100.txt", ["stale"])  # replaced by K100.TXT, keeps its own name
# The last record is three fields short: the file has ended, so fields 4 to 6
# keep what the record before left in them.
write_text(S + "G9033.TXT",
           ["1,1.00,12.5,x,y,3.25", "2,2.00,123456789,,,1234567890", "3,3.00,7"])
write_bytes(S + "memo.doc", b"notes, not data\n")

# ---------------------------------------------------------------------------
# Expected destination folder.
E = "expected/B-1/"
write_bytes(E + "memo.doc", b"notes, not data\n")
write_bytes(E + "k100.txt", G100)
write_text(E + "X5.hed", ["ヘッダ", "2行目"])
write_bytes(E + "N5.hd2", b"")

# Title sheets of a folder without old title files: every cell is empty, the
# aligned ones blanks; L1/L3 give 8 and 4 blanks, L2 the empty text; no name is
# added to a table (the names are blank); the mesh code of empty coordinates.
write_text(E + "titl01.txt",
           ["", "", "", "    ", "  ", "  ", "    ", "  ", "  ", "",
            "   ", "  ", "     ", "   ", "  ", "     ",
            "", "", "", "", "", "", ""])
write_text(E + "titl02.txt",
           ["", "    ", "  ", "  ", "    ", "  ", "  ", "",
            "", "", "", "", "", "",
            "", "",
            "  ", " " * 8, "", "",
            " ", " " * 4, "", " " * 7,
            "", "", "", "", "", "",
            " ", "", "",
            "", "", "", "", "", "",
            "00000000   ", ""])
write_text(E + "titl03.txt",
           ["    ", "  ", "  ", "    ", "  ", "  "] + [""] * 34)

# X1.txt: line head (number right-aligned in 3, depth right-aligned in 7: the
# depth 12.3456789 keeps its last seven characters), pattern code, description.
# The empty description gets an empty pattern code.
write_text(E + "X1.txt", [
    "  1,   1.50,0001,粘土",
    "  2,3456789,1000,礫混じり砂",
    "  3,   5.00,1001,シルト質粘土と砂質礫の互層",
    "  4,   6.00,,",
    "  5,   7.25,1001,シルト質粘土と砂質礫の互層",
    "  6,   8.00,0001,粘土",
])
# X4.txt: old 1 貝殻 -> new 12; old 2 木片 -> 5; 腐植物 is not in the new table;
# code 0 gives an empty name, which the new table holds as 99; 砂利 has the
# five-digit code 12345 -> 2345.
write_text(E + "X4.txt", [
    "  1,   1.00,       ,0012,貝殻",
    "  2,   2.50,       ,0005,木片",
    "  3,   3.00,       ,0000,腐植物",
    "  4,   4.00,       ,0099,",
    "  5,   5.00,       ,2345,砂利",
])
# X11.txt: 123 -> 100, 120, 123 (the last row of 123 wins); 105 -> 100 and 105
# (tens digit 0); 5 -> 5 alone, written 005.
write_text(E + "X11.txt", [
    "  1,   1.00,123,砂岩細粒極硬質,備考A",
    "  2,   2.00,105,砂岩軟質,",
    "  3,   3.00,005,泥岩,備考, 引用",  # the quoted value, the rest dropped
])
# X3.txt: groups made six characters; "1 2 3 " holds 1, 2, 3; code 2 is 細砂
# (last row); the third record has no companion record left.
write_text(E + "X3.txt", [
    "  1,   1.00,0102  ,礫細砂,1 2 3 ,礫細砂粘土,補足1",
    "  2,   2.00,03    ,粘土,      ,,補足2",
    "  3,   3.00,01    ,礫,01    ,礫,",
])
# Numbered lists: continuation records (blank depth) join their entry.
write_text(E + "X12.TXT", [
    '  1,   1.50,"テキストA, カンマ続きさらにｶﾅ"',
    '  2,   2.57,"二つ目"',
])
# 8.12 held in single precision still gives 8.12 (seven significant digits).
write_text(E + "X120.TXT", ['  1,   8.12,"第一二"'])
# X5.txt: 30/28*50 = 53.57 -> 53; 30/11 in double times 11 -> 29; d = 0 -> k;
# 1234 keeps its last three characters; -5 with d = 0 -> " -5"; empty fields
# -> three blanks.
write_text(E + "X5.txt", [
    "  1,   1.00, 50, 53, 28,  4,  5,  6,  7,  8,  9",
    "  2,   2.00, 11, 29, 11, 10, 20, 30, 40, 50, 60",
    "  3,   3.00,  7,  7,  0,  1,  2,  3,  4,  5,234",
    "  4,   4.00, -5, -5,  0,   ,   ,   ,   ,   ,   ",
    "  5,   5.00,234,234, 30,  1,  1,  1,  1,  1,  1",
])
# Paired codes: 5 -> " 5" (last row of 5: 後五); 123 -> "23" with the name of
# 123 (none), not of 23; an empty field -> two blanks; 1234567 -> 123456 -> 56,
# whose key 123456 has no name; L17 takes its third field.
write_text(E + "R30.txt", ["  1,   1.00, 5,後五,12,十二", "  2,   2.00,23,,  ,"])
# 2.5 and 3.5: code texts ".5"; keys 2 and 4 (halves to the even neighbour).
write_text(E + "R31.txt", ["  1,   1.00, 1,イチ, 2,ニ", "  2,   2.00,.5,ニ,.5,ヨン"])
write_text(E + "R34.txt", ["  1,   1.00, 3,サン, 0,", "  2,   2.00, 3,サン, 3,サン"])
write_text(E + "R35.txt", ["  1,   1.00, 7,ナナ, 8,ハチ"])
write_text(E + "R32.txt", ["  1,   1.00,56,, 2,二"])
write_text(E + "R33.txt", ["  1,   1.00, 9,キュウ, 9,キュウ"])
# R41.txt: G41 fields 3-5, G41B fields 3-4, G41A fields 3-6, each right-aligned
# in 3; G41A lacks the third record, so its columns are blanks there.
write_text(E + "R41.txt", [
    "  1,   1.00, 10, 20, 30,  5,  6, 11, 12, 13, 14",
    "  2,   2.00,  1,  2,  3,  7,  8, 21, 22, 23,234",
    "  3,   3.00,  4,  5,  6,  9, 10,   ,   ,   ,   ",
])
# X14.txt replaces the stale x14.TXT under that entry's name.
write_text(E + "x14.TXT", [
    "  1,   1.00,1.85,2.70,   ,           ",
    "  2,.456789,,3,   ,           ",
])
# R72.txt: code 1 -> ABCDE (first row) cut to ABC; 砂 + one blank; code 0 and
# empty fields; 3 -> X and two blanks.
write_text(E + "R72.txt", [
    "  1,   1.00,  7,005,,001,ABC,備考",
    "  2,   2.00, 12,012,,002,砂 ,",
    "  3,   3.00,   ,00,,000,   ,x",
    "  4,   4.00,  1,002,,003,X  ,y",
])
write_text(E + "R13.txt", ["  1,   1.00,0203  ,細砂粘土", "  2,   2.00,1     ,礫"])

# X6.txt. Items: N6 flag 1 (標準貫入) -> item 2; N6 flag 3 (孔内水平載荷) -> 4;
# G40 flag 1 (透水) -> 3; flag 2 (密度) -> 5; flag 3 (empty name) -> 2, the
# first non-empty item. Columns: 2, 3, 4, 5, 100, then 15 unfilled.
# G40 flag 4 (特殊検層) -> item 100, whose code field is its last two digits.
COLUMNS = [2, 3, 4, 5, 100]
ITEM_NAMES = {2: "標準貫入試験", 3: "現場透水試験", 4: "孔内水平載荷試験", 5: "密度検層",
              100: "特殊検層100"}


def x6_line(head, items):
    codes, names, marks = [], [], []
    for j in range(20):
        item = COLUMNS[j] if j < len(COLUMNS) else None
        if item is not None and item in items:
            codes.append({2: " 2", 3: " 3", 4: " 4", 5: " 5", 100: "00"}[item])
            names.append(ITEM_NAMES[item])
            marks.append(" " * 8 + "1")
        else:
            codes.append("")
            names.append("")
            marks.append(B9)
    fields = head + codes + names + marks
    assert len(fields) == 68
    return ",".join(fields)


# Depths 1.50 (N6 and G40: N6 first), 3.00 (N6), 8.12 (G40, waiting since
# 3.00). G40's code 01 finds the L23 row of 1 and is written as read; its code
# 9 has no row. 8.12 in single precision is written 8.12.
write_text(E + "X6.txt", [
    x6_line(["  1", "A1", "1", "ボーリング", "   1.50", "   2.50", "  3", "  4"], {2}),
    x6_line(["  2", "B1", "01", "ボーリング", "   1.50", "   1.30", "  5", "  6"], {3, 5, 100}),
    x6_line(["  3", "A2", "2", "試掘", "   3.00", "   0.25", " 12", "234"], {2, 4}),
    x6_line(["  4", "B2", "9", "", "   8.12", "   1.00", "  0", "  0"], {2}),
])

# X7.txt. Codes found 12, 3, 7, 123 (99 is not in L8) -> columns 3, 7, 12, 123.
X7_COLUMNS = [(" 3", "砂質土"), (" 7", "礫質土"), ("12", "粘性土"), ("23", "岩")]


def x7_line(head, column, v6, v7):
    fields = head + [""] * 60
    if column is not None:
        c = column
        code, name = X7_COLUMNS[c - 1]
        fields[7 + 2 * c - 1] = fields[8 + 2 * c - 1] = code
        fields[27 + 2 * c - 1] = fields[28 + 2 * c - 1] = name
        fields[47 + 2 * c - 1] = v6
        fields[48 + 2 * c - 1] = v7
    assert len(fields) == 68
    return ",".join(fields)


# Intervals: (1.50 - 1.00) * 100 = 50; single 1.30 - 1.00 gives 29.99999 -> 29;
# bottom 0 -> three blanks; code 03 is code 3; (4 - 3) * 100 = 100, (2 - 1) * 100 = 100.
write_text(E + "X7.txt", [
    x7_line(["  1", "C1", "  ", "", "   1.00", "   1.50", "   ", " 50"], 3, "v1", "w1"),
    x7_line(["  2", "C2", "  ", "", "   1.00", "   1.30", "   ", " 29"], 1, "v2", "w2"),
    x7_line(["  3", "C3", "  ", "", "   2.00", "   0.00", "   ", "   "], 2, "v3", "w3"),
    x7_line(["  4", "C4", "  ", "", "   3.00", "   4.00", "   ", " 100"], 4, "v4", "w4"),
    x7_line(["  5", "C5", "  ", "", "   1.00", "   2.00", "   ", " 100"], None, "", ""),
])

# L200.txt: depths 0, 1, 2, 3; G9055.txt is absent (its groups are blanks).
# 29/100 -> 0.29 and 1.15/1 -> 1.15 in single precision (0.28 and 1.14 when
# the product is taken in double); 1/3 -> 0.33; 10/4 -> 2.50; B 0 -> 0.00.
# Last row: G9053's record at 3.00 was read in the row of 2.00 and waited, so
# only G9054's field 2 (1.25) counts.
G = lambda *v: ",".join(f"{x:>9}" for x in v)  # right-aligned in nine
BLANK4 = ",".join([B9] * 4)
write_text(E + "L200.txt", [
    "  1,   1.00,   0.00," + G("29.00", "100.00", "0.29", "1.50") + ","
    + G("1.15", "1.00", "1.15", "0.00") + "," + BLANK4,
    "  2,   1.00,   1.00," + G("1.00", "3.00", "0.33", "2.00") + ","
    + G("3.00", "2.00", "1.50", "1.00") + "," + BLANK4,
    "  3,   1.00,   2.00," + BLANK4 + "," + G("10.00", "4.00", "2.50", "3.00") + "," + BLANK4,
    "  4,   1.25,   3.00," + G("5.00", "0.00", "0.00", "7.00") + ","
    + G("1.00", "1.00", "1.00", "1.00") + "," + BLANK4,
])
# L201.txt: G90511 fills field 4, G9051 field 6; the last row's field 2 is 0.00
# (G9051's record at 2.00 was read in row 2, G90511 is exhausted).
BLANK9 = ",".join([B9] * 9)
write_text(E + "L201.txt", [
    "  1,   1.00,   0.00,     1.75," + B9 + ",     3.50," + BLANK9,
    "  2,   1.00,   1.00,     8.12," + B9 + "," + B9 + "," + BLANK9,
    "  3,   0.00,   2.00," + B9 + "," + B9 + ",     4.25," + BLANK9,
])
# L202.txt: field 3 right-aligned in 7, field 6 in 9, then eleven blank fields.
TAIL = ("," + B9) * 10 + "," + B9
write_text(E + "L202.txt", [
    "  1,   1.00,   12.5,     3.25" + TAIL,
    "  2,   2.00,3456789,234567890" + TAIL,
    "  3,   3.00,      7,234567890" + TAIL,
])

# ---------------------------------------------------------------------------
# Expected changes of PatternFolder.
# 礫混じり砂 was found in XKISHITU.TXT: its six fields as read (the blank fields
# read as empty texts) are appended to KISHITU.TXT. The alternation is new: the
# last code below 4000 is 1000, so it gets code 1001, written before the line
# coded 4000; the largest KS pattern below 4000 is 1000, so its pattern is 1001.
REGISTERED = "1001,シルト質粘土と砂質礫の互層,    ,    ,    ,1001"
E = "expected/pat/"
write_text(E + "KISHITU.TXT", [
    "0001,粘土,,,0,0012",
    "0002,砂質粘土,,,0,0013",
    "1000,礫混じり砂,,,,1000",
    REGISTERED,
])
write_text(E + "XKISHITU.TXT", [
    "1000,礫混じり砂,    ,    ,    ,1000",
    REGISTERED,
    "4000,特殊土,    ,    ,    ,4000",
])
# Pattern 1001, an alternation (x scaled by 0.5, soil 2 shifted by 32, halves
# to the even neighbour):
#   soil 1, quality シルト質 = old SI pattern 2 (records 3-4):
#     header 5, 10*0.5=5, 0, 1, 1;  line 5*0.5=2.5->2, 0, 7*0.5=3.5->4, 64
#   soil 1, base 粘土 = old KS pattern 3 (records 1-2), lines doubled:
#     header 2, 3*0.5=1.5->2, 1, 2*1, 1;  line 0.5->0, 2, 1.5->2, 62;
#     its copy 0, 2+32, 2, 62+32
#   soil 2, quality 砂質 = old SI pattern 1 (records 1-2):
#     header 1, 4*0.5=2, 0, 1, 1;  line 2.5+32=34.5->34, 8, 4.5+32=36.5->36, 60
#   soil 2, base 礫 has pattern 0 (the first row of code 3): nothing
#   separator 1, 0, 0, 1, 1 and 36, 0, 36, 64, 0
# Four groups: value 5 of the first header becomes 4; o = 9. Pattern 4001
# moves one control slot and nine data records up (7-8 -> 16-17); the new
# pattern takes data records 7 to 15.
COMPOSITE = [(5, 5, 0, 1, 4), (2, 0, 4, 64, 0),
             (2, 2, 1, 2, 1), (0, 2, 2, 62, 0), (0, 34, 2, 94, 0),
             (1, 2, 0, 1, 1), (34, 8, 36, 60, 0),
             (1, 0, 0, 1, 1), (36, 0, 36, 64, 0)]
write_bytes(E + "KSPCNTL.DAT",
            control(1, 2, 12) + control(3, 4, 13) + control(5, 6, 1000) + control(7, 15, 1001)
            + control(16, 17, 4001))
write_bytes(E + "KSPAT.DAT", data(*P12, *P13, *P1000, *COMPOSITE, *P4001))
# Loading the KO patterns at start-up creates the two missing files, empty.
write_bytes(E + "KOPAT.DAT", b"")
write_bytes(E + "KOPCNTL.DAT", b"")

# ---------------------------------------------------------------------------
# The same folder converted without Dozozi.ini (OldPatternFolder empty) with
# --without-old-tables: only the files that differ from expected/. No old
# soil-name table is there, so no layer is described or given a code and
# nothing is registered in the shared tables: each layer is an alteration of
# the run. Every inclusion has the empty name, which the new table holds as 99.
# X6.txt and X7.txt are not written: N6.txt, g40.TXT and n7.TXT stay as copied.
E = "expected-no-old-folder/B-1/"
write_text(E + "X1.txt", [
    "  1,   1.50,,",
    "  2,3456789,,",
    "  3,   5.00,,",
    "  4,   6.00,,",
    "  5,   7.25,,",
    "  6,   8.00,,",
])
write_text(E + "X4.txt", [
    "  1,   1.00,       ,0099,",
    "  2,   2.50,       ,0099,",
    "  3,   3.00,       ,0099,",
    "  4,   4.00,       ,0099,",
    "  5,   5.00,       ,0099,",
])
E = "expected-no-old-folder/pat/"
write_bytes(E + "KOPAT.DAT", b"")
write_bytes(E + "KOPCNTL.DAT", b"")
