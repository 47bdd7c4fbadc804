#!/usr/bin/env python3
"""Writes the demo workspace: a system directory, the new and the old
pattern-data folders, and one borehole folder in the old layout.

The files are committed; run this only to regenerate them after changing the
data below (./run never runs it). Text files are code page 932 with CR LF line
ends; the pattern files are binary.

    demo/system/       Dozozi32.ini, Dozozi.ini, drives.ini (D: = the demo root)
    demo/pattern/      PatternFolder     D:\\pattern\\
    demo/oldpattern/   OldPatternFolder  D:\\oldpattern\\
    demo/data/B-1/     the old-layout borehole folder D:\\data\\B-1
"""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))


def write_text(rel, lines):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("cp932") + b"\r\n")


def write_bytes(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# System directory.

write_text("system/Dozozi32.ini", ["[Dozozi32]", '"D:\\pattern\\"'])
write_text("system/Dozozi.ini", ["[Dozozi]", '"D:\\oldpattern\\"'])
with open(os.path.join(ROOT, "system/drives.ini"), "w", encoding="utf-8") as f:
    f.write("# ドライブの割り当て（デモ用）: D: はデモフォルダ全体\n"
            "# Drive map of the demo: D: is the whole demo folder.\n"
            "D: = ..\n")

# ---------------------------------------------------------------------------
# Hatch patterns. A pattern is one group: a header, then its lines, each from
# (x1, y1) to (x2, y2) in the 64 x 64 cell (y downwards) that tiles the area.
# Each soil has a symbol of its own, so that the log shows which is which:
# lines for clay, dashes for silt, dots for sand, rings for gravel ...
import math


def hline(y, x0=0, x1=64):
    return [(x0, y, x1, y)]


def dot(x, y):
    return [(x - 2, y, x + 2, y), (x, y - 2, x, y + 2)]


def ring(cx, cy, r, sides=8):
    pts = [(round(cx + r * math.cos(2 * math.pi * k / sides)),
            round(cy + r * math.sin(2 * math.pi * k / sides))) for k in range(sides + 1)]
    return [(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])]


def tuft(x, y):
    return [(x, y, x - 4, y - 8), (x, y, x + 4, y - 8)]


def dashes(y, spans):
    return [(a, y, b, y) for a, b in spans]


def dots(points):
    return [line for x, y in points for line in dot(x, y)]


# New patterns (the whole cell), by pattern number.
NEW_PATTERNS = {
    1: hline(8) + hline(24) + hline(40) + hline(56),                          # 粘土
    2: dashes(16, [(0, 12), (20, 44), (52, 64)]) + dashes(48, [(4, 28), (36, 60)]),  # シルト
    3: dots([(8, 8), (40, 8), (24, 24), (56, 24), (8, 40), (40, 40), (24, 56), (56, 56)]),  # 砂
    4: ring(16, 16, 7) + ring(48, 48, 7),                                       # 礫
    5: ring(16, 16, 6) + ring(48, 48, 6) + dots([(48, 16), (16, 48)]),          # 砂礫
    6: ring(32, 32, 20, 12),                                                    # 玉石
    7: [(0, 32, 32, 0), (0, 64, 64, 0), (32, 64, 64, 32)],                      # ローム
    8: hline(24) + hline(56) + tuft(16, 24) + tuft(48, 56),                     # 腐植土
    9: [(0, 0, 64, 64), (0, 64, 64, 0)],                                        # 盛土
    1000: dashes(16, [(0, 12), (20, 44), (52, 64)]) + dashes(48, [(4, 28), (36, 60)]) +
          dots([(16, 32), (48, 32)]),                                           # 砂質シルト
    4001: hline(16) + hline(48) + [(16, 0, 16, 64), (48, 0, 48, 64)],           # 埋土
    4002: [(16, 0, 16, 64), (48, 0, 48, 64)],
}

# Old patterns, which the run composes new ones from. A base soil is drawn in
# the upper half of the cell: a composite doubles it 32 lower.
OLD_BASE_SOILS = {
    1: hline(8) + hline(24),                                                    # 粘土
    2: dashes(16, [(0, 12), (20, 44), (52, 64)]),                               # シルト
    3: dots([(8, 8), (40, 8), (24, 24), (56, 24)]),                             # 砂
    4: ring(16, 16, 7) + ring(48, 16, 7),                                       # 礫
    5: ring(16, 16, 6) + dots([(44, 8), (52, 24)]),                             # 砂礫
    6: ring(32, 16, 12, 12),                                                    # 玉石
    7: [(0, 32, 32, 0), (32, 32, 64, 0)],                                       # ローム
    8: hline(24) + tuft(16, 24) + tuft(48, 24),                                 # 腐植土
    9: [(0, 0, 32, 32), (0, 32, 32, 0), (32, 0, 64, 32), (32, 32, 64, 0)],      # 盛土
}
OLD_SOIL_QUALITIES = {
    11: dots([(16, 44), (48, 12)]),                                             # 砂質
    12: dashes(36, [(8, 20)]) + dashes(4, [(40, 52)]),                          # シルト質
    13: dashes(44, [(36, 60)]) + dashes(12, [(4, 28)]),                         # 粘土質
    14: ring(48, 40, 4) + ring(16, 8, 4),                                       # 礫質
    15: tuft(32, 48),                                                           # 有機質
}
OLD_ADMIXTURES = {
    21: ring(32, 40, 5),                                                        # 礫混り
    22: dots([(24, 40), (56, 8)]),                                              # 砂混り
    23: [(26, 36, 30, 32), (30, 32, 34, 32), (34, 32, 38, 36), (26, 36, 38, 36)],  # 貝殻混り
    24: tuft(32, 44),                                                           # 腐植物混り
}


def new_pattern_files(numbers):
    """KS/KO control (34-byte) and data (10-byte) files of the new layout."""
    control, data = b"", b""
    record = 1
    for n in numbers:
        lines = NEW_PATTERNS[n]
        recs = [(1, 0, 0, len(lines), 1)] + [tuple(l) + (0,) for l in lines]
        control += struct.pack("<iih", record, record + len(recs) - 1, n) + b" " * 24
        for r in recs:
            data += struct.pack("<5h", *r)
        record += len(recs)
    return control, data


def old_pattern_files(numbers, patterns):
    """Old control (36-byte) and data (20-byte) files: numbers as 4-byte texts."""
    def t(v):
        return ("%4d" % v).encode("ascii")
    control, data = b"", b""
    record = 1
    for n in numbers:
        lines = patterns[n]
        recs = [(1, 0, 0, len(lines), 1)] + [tuple(l) + (0,) for l in lines]
        control += t(record) + t(record + len(recs) - 1) + t(n) + b" " * 24
        for r in recs:
            data += b"".join(t(v) for v in r)
        record += len(recs)
    return control, data


# ---------------------------------------------------------------------------
# Old pattern-data folder: old soil-name tables, old code tables, old patterns.

old_kishitu = [(1, "粘土", 1), (2, "シルト", 2), (3, "砂", 3), (4, "礫", 4), (5, "砂礫", 5),
               (6, "玉石", 6), (7, "ローム", 7), (8, "腐植土", 8), (9, "盛土", 9)]
old_shitu = [(1, "砂質", 11), (2, "シルト質", 12), (3, "粘土質", 13), (4, "礫質", 14),
             (5, "有機質", 15)]
old_majiri = [(1, "礫混り", 21), (2, "砂混り", 22), (3, "貝殻混り", 23), (4, "腐植物混り", 24)]
old_konnyu = [(1, "木片"), (2, "貝殻"), (3, "礫"), (4, "腐植物")]

write_text("oldpattern/KISHITU.TXT", ["%d,%s,,,,%d" % r for r in old_kishitu])
write_text("oldpattern/SHITU.TXT", ["%d,%s,,,,%d" % r for r in old_shitu])
write_text("oldpattern/MAJIRI.TXT", ["%d,%s,,,,%d" % r for r in old_majiri])
write_text("oldpattern/KONNYU.TXT", ["%d,%s,,,," % r for r in old_konnyu])
for prefix, table, patterns in (("KS", old_kishitu, OLD_BASE_SOILS),
                                ("SI", old_shitu, OLD_SOIL_QUALITIES),
                                ("MA", old_majiri, OLD_ADMIXTURES)):
    control, data = old_pattern_files([p for _, _, p in table], patterns)
    write_bytes("oldpattern/%sPCNTL.DAT" % prefix, control)
    write_bytes("oldpattern/%sPAT.DAT" % prefix, data)

# Flag names of N6.txt (L9.txt) and G40.txt (L22.txt): 15 rows each; each is
# contained in an item name of L100.txt.
l9 = ["含水比", "湿潤密度", "粒度", "液性限界", "塑性限界", "一軸圧縮", "土粒子の密度",
      "強熱減量", "pH", "有機物含有量", "", "", "", "", ""]
l22 = ["圧密", "三軸圧縮", "透水", "せん断", "締固め", "CBR", "", "", "", "", "", "", "", "",
       ""]
write_text("oldpattern/L9.txt", ["%d,%s" % (i + 1, n) for i, n in enumerate(l9)])
write_text("oldpattern/L22.txt", ["%d,%s" % (i + 1, n) for i, n in enumerate(l22)])
write_text("oldpattern/L8.txt", ["3,孔内水位,", "7,逸水,", "12,孔壁崩壊,", "15,湧水,"])

# ---------------------------------------------------------------------------
# New pattern-data folder.

new_kishitu = [(i, name, i) for i, name, _ in old_kishitu]
write_text("pattern/KISHITU.TXT",
           ["%04d,%s,    ,    ,0,%04d" % r for r in new_kishitu] +
           ["4001,埋土,    ,    ,    ,4001"])
# Registered descriptions: one below 4000 (in XKISHITU.TXT only, so the first
# layer that names it copies it into KISHITU.TXT) and one from 4000 up.
write_text("pattern/XKISHITU.TXT",
           ["1000,砂質シルト,    ,    ,    ,1000", "4001,埋土,    ,    ,    ,4001"])
write_text("pattern/KONNYU.TXT", ["1,木片,,,0,0", "2,貝殻,,,0,0", "3,礫,,,0,0", "5,腐植物,,,0,0"])
control, data = new_pattern_files([n for n, _, _ in new_kishitu] + [1000, 4001, 4002])
write_bytes("pattern/KSPCNTL.DAT", control)
write_bytes("pattern/KSPAT.DAT", data)
control, data = new_pattern_files([1, 2])  # inclusions: drawn as marks, not hatched
write_bytes("pattern/KOPCNTL.DAT", control)
write_bytes("pattern/KOPAT.DAT", data)

# Code tables of the title sheets.
write_text("pattern/L1.txt", ["1,回転式", "2,打撃式", "3,手動式"])
write_text("pattern/L2.txt", ["1,国土交通省", "2,県", "3,市町村"])
write_text("pattern/L3.txt", ["1,垂直", "2,斜め"])
# N11.TXT codes, by hundreds, tens and units.
write_text("pattern/l10.txt", ["100,地下水", "120,孔内水位", "123,（初期水位）", "105,（被圧）",
                               "200,掘進状況", "210,送水", "211,（逸水なし）"])
# Colour words of the N3.TXT and N13.TXT code groups.
write_text("pattern/L4.txt", ["1,暗", "2,灰", "3,褐", "4,黄", "5,青", "6,黒", "7,緑", "8,色"])
write_text("pattern/L19.txt", ["1,非常に硬い", "2,硬い", "3,中位", "4,軟らかい"])
write_text("pattern/L13.txt", ["1,非常に密", "2,密", "3,中位", "4,緩い"])
write_text("pattern/L16.txt", ["1,乾燥", "2,湿潤", "3,飽和"])
write_text("pattern/L17.txt", ["1,a,含水少", "2,b,含水中", "3,c,含水大"])
write_text("pattern/L14.txt", ["1,均一", "2,不均一"])
write_text("pattern/L15.txt", ["1,有", "2,無"])
write_text("pattern/L18b.txt", ["1,SPT", "2,ｺｱ", "3,孔内", "12,乱れ"])
write_text("pattern/L23.txt", ["1,標準貫入試験用,,", "2,シンウォール,,", "3,デニソン,,"])
write_text("pattern/L100.txt",
           ["1,自然含水比", "2,湿潤密度", "3,粒度試験", "4,液性限界", "5,塑性限界",
            "6,一軸圧縮試験", "7,土粒子の密度", "8,強熱減量", "9,pH", "10,有機物含有量",
            "11,圧密試験", "12,三軸圧縮試験", "13,透水試験", "14,一面せん断試験",
            "15,締固め試験", "16,CBR試験"])

# ---------------------------------------------------------------------------
# The old-layout borehole folder.

B = "data/B-1/"
write_text(B + "N1A.TXT", [
    "1,  1.20,0,0,9,0,0,0",    # 盛土 (in KISHITU.TXT)
    "2,  3.50,0,1,2,0,0,0",    # 砂質シルト (in XKISHITU.TXT only)
    "3,  5.80,1,0,3,0,0,0",    # 礫混り砂 (new: registered with a composite pattern)
    "4,  8.00,0,0,1,0,0,2",    # 粘土とシルトの互層 (an alternation)
    "5, 10.00,2,4,5,0,0,0",    # 砂混り礫質砂礫 (new)
    "6, 11.50,0,0,1,0,0,0",    # 粘土 (in KISHITU.TXT)
    "7, 12.00,0,0,3,0,0,2",    # 砂とシルトの互層 (new alternation)
])
write_text(B + "N4.TXT", ["1,  2.30,0,1", "2,  6.10,0,4", "3,  9.00,0,2", "4, 11.50,0,3",
                         "5, 12.00,0,0"])
write_text(B + "N11.TXT", ['1,  2.00,123,"1998/06/12 測定"', '2,  4.00,105,"被圧水あり"',
                           '3,  6.00,211,"送水良好"', '4,  8.00,212,"送水量減少"',
                           '5, 10.00,200,""'])
write_text(B + "N3.TXT", ['1,  1.20,"0308","0208"', '2,  3.50,"0208","01  "',
                          '3,  5.80,"0408","0538"', '4,  8.00,"0608","0708"'])
# N3_1.txt has no record for the fourth layer of N3.TXT: its last field stays empty.
write_text(B + "N3_1.txt", ['1,  1.20,"所々に礫を混入"', '2,  3.50,"貝殻片を含む"',
                            '3,  5.80,"細砂主体"'])
write_text(B + "N12.TXT", ['1,  1.20,"表土。"', '2,,"草根を混入する。"',
                           '3,  3.50,"シルト質、含水中位。"', '4,  5.80,"礫径2～5mm、"',
                           '5,,"最大20mm。"'])
write_text(B + "G101.TXT", ['1,  0.50,"GL-0.50m 地下水位確認。"', '2,  7.00,"孔壁の崩壊あり、"',
                            '3,,"ケーシング挿入。"'])
write_text(B + "N5.TXT", ["1,  1.15,5,30,2,1,2,0,0,0", "2,  2.15,12,30,4,4,4,0,0,0",
                          "3,  3.15,50,28,15,20,15,0,0,0", "4,  4.15,11,11,11,0,0,0,0,0"])
write_text(B + "N5.hed", ["標準貫入試験", "ハンマー 63.5kg"])
write_text(B + "N5.hd2", ["打撃回数／貫入量"])
write_text(B + "G30.TXT", ["1,  1.20,2,3", "2,  3.50,4,0"])
write_text(B + "G31.TXT", ["1,  1.20,1,2", "2,  5.80,3,4"])
write_text(B + "G32.TXT", ["1,  3.50,1,2"])
write_text(B + "G33.TXT", ["1,  3.50,1,2", "2,  8.00,2,1"])
write_text(B + "G34.TXT", ["1,  1.20,2,3"])
write_text(B + "G35.TXT", ["1,  5.80,2,3"])
write_text(B + "G41.TXT", ["1,  2.00,1.85,2.65,35.2", "2,  4.00,1.78,2.70,42.1"])
write_text(B + "G41A.txt", ["1,  2.00,10,25,40,25", "2,  4.00,5,20,50,25"])
write_text(B + "G41B.txt", ["1,  2.00,45,20", "2,  4.00,52,26"])
write_text(B + "MITUDO.TXT", ["1,  2.00,1.85,1.45", "2,  4.00,1.78,1.32"])
write_text(B + "G72.TXT", ['1,  2.00,1,5,1,"φ86"', '2,  4.00,2,12,3,"ﾁｭｰﾌﾞ"',
                           '3,  6.00,3,,12,""'])
write_text(B + "N13.TXT", ['1,  1.20,"0308"', '2,  8.00,"0608"'])
write_text(B + "N6.txt", ['1,試料1,1,1.50,1.95,1,0,"110000000000000"',
                          '2,試料2,2,4.00,4.80,2,1,"100110000000000"',
                          '3,試料3,1,7.50,7.95,3,0,"000001000000000"'])
write_text(B + "G40.txt", ['1,試料2,2,4.00,4.80,2,1,"101000000000000"',
                           '2,試料4,3,9.00,9.80,4,2,"010100000000000"'])
write_text(B + "N7.txt", ['1,区間1,12,2.00,2.50,"GL-2.00","漏水"',
                          '2,区間2,3,4.00,0,"GL-4.00","水位"',
                          '3,区間3,7,6.00,6.30,"GL-6.00","逸水"'])
write_text(B + "G9053.txt", ["1,1.00,0.00,12.5,25.0,1.2", "2,1.50,1.00,14.0,28.0,1.4",
                             "3,1.00,2.50,16.0,30.0,1.6"])
write_text(B + "G9054.txt", ["1,1.00,0.00,10.0,30.0,2.0", "2,1.50,1.00,11.0,33.0,2.2",
                             "3,0.80,2.50,12.0,36.0,2.4"])
write_text(B + "G9055.txt", ["1,1.00,1.00,5.0,0,3.0", "2,1.20,2.50,6.0,3.0,3.3"])
write_text(B + "G9051.txt", ["1,1.00,0.00,0,0,15.5", "2,2.00,2.00,0,0,18.0"])
write_text(B + "G90511.txt", ["1,1.00,0.00,0,0,120", "2,1.00,1.00,0,0,135"])
write_bytes(B + "G100.TXT", "孔口標高 GL+12.35m\r\n".encode("cp932") + b"\x00\x1a\xff\r\n")
write_text(B + "G9033.TXT", ["1,  2.00,3.2,0,0,1250", "2,  4.00,4.1,0,0,1680"])

# Old title files: one record each. titl1.txt: the survey's name (fields 1
# and 2), its kind, the borehole, the client, where it lies (6 and 7), the
# dates, the drilling company (20), the ground elevation (24).
# The boring lies in central Tokyo
# (35 41' 45.5" N, 139 46' 50.2" E: mesh code 53394632); its L1.txt, L3.txt and
# L2.txt codes 1, 1 and 2 become 回転式, 垂直 and 県 on the new sheets.
write_text(B + "titl1.txt", [",".join([
    '"神田川護岸改修工事"', '"  に伴う地質調査業務"', '"ボーリング調査"', '"B-1"',
    '"東京都第六建設事務所"', '"東京都千代田区"', '"  神田地区"', '""', '""',
    "1998", "6", "10", "1998", "6", "20",
    "1", '"山田 太郎"', "1", '"GL-0.00"', '"株式会社東都地質コンサルタント"', '"鈴木 一郎"',
    '"山田 太郎"', '"φ86mm"', '"12.35"', '"ロータリー式"', '"63.5kg"', "2",
    '"孔口標高は仮BMより"'])])
write_text(B + "titl2.txt", [",".join([
    '"東京都千代田区"', '"  神田岩本町地内"', '"第1工区"', '"平成10年度"',
    "35", "41", "45.5", "139", "46", "50.2",
    '"N"', '"晴れ"', '"GL-0.50"', '"1998/06/10"', '"調査番号 98-001"'])])
write_text(B + "titl21.txt", [",".join([
    '"現場"', '"  代理人"', "1998", "6", "10", "1998", "6", "25", '"0012345"'])])
write_text(B + "titl3.txt", [",".join([
    "1998", "6", "10", "1998", "6", "30", '"整理者"', '"佐藤 花子"', '"検査者"',
    '"高橋 健一"', '"平成10年7月"'])])
write_text(B + "titl4.txt", [",".join(['"A"', '"B"', '"C"', '"D"', '"E"', '"F"'])])
write_text(B + "titl5.txt", [",".join('"項目%d"' % (i + 1) for i in range(30))])
write_text(B + "g102.txt", [",".join(['"地形"', '"  台地"', '"  "', '"標高"', '"  12.35m"'])])

print("demo written under", ROOT, file=sys.stderr)
