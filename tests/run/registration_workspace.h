#pragma once
// A workspace on drive C: for runs that register many soil descriptions and add
// names to the title code tables: borehole folders C:\OLD\B-0, C:\OLD\B-1 ...
// whose layers name soils of the old tables (single soils and alternations,
// each folder an overlapping window of them) and whose title files name an
// L1.txt, L3.txt and L2.txt entry that the title sheets spell otherwise (so
// the name is added); the pattern-data folder C:\PAT\ holds a few of the
// descriptions already (one in XKISHITU.TXT only) and KS patterns numbered
// above 4000, which every new pattern moves; the settings are in C:\SYS.

#include <array>
#include <string>
#include <vector>

#include "support/test_text.h"
#include "support/workspace.h"
#include "tables/pattern_bytes.h"

namespace ver4::testing {

// Old soil codes of one layer: admixture, soil quality, base soil, and the same
// for the second soil of an alternation (0: none).
using LayerCodes = std::array<int, 6>;

// 24 single soils and 12 alternations of the old tables below.
inline std::vector<LayerCodes> AllLayerCodes() {
  std::vector<LayerCodes> all;
  for (int base = 1; base <= 4; ++base) {
    for (int quality = 0; quality <= 2; ++quality) {
      for (int admixture = 0; admixture <= 1; ++admixture) {
        all.push_back({admixture, quality, base, 0, 0, 0});
      }
    }
  }
  for (int base = 1; base <= 4; ++base) {
    for (int second = 1; second <= 4; ++second) {
      if (second != base) all.push_back({0, base % 3, base, 0, 0, second});
    }
  }
  return all;
}

inline constexpr int kLayersPerFolder = 16;

// Lays out the pattern-data folders, the settings and `folders` borehole
// folders; folder k takes layers k * 6 ... of AllLayerCodes().
inline void LayOutRegistrations(const Workspace& ws, int folders) {
  ws.Put("c/SYS/Dozozi32.ini", "[Dozozi32]\r\n\"C:\\PAT\\\"\r\n");
  ws.Put("c/SYS/Dozozi.ini", "[Dozozi]\r\n\"C:\\OLDPAT\\\"\r\n");

  // The old tables and patterns: base soils 1-4 (patterns 1-4, one group of two
  // lines each), soil qualities 1-2 and one admixture (one line each).
  ws.Put("c/OLDPAT/KISHITU.TXT",
         Sj(u8"1,粘土,,,,1\r\n2,砂,,,,2\r\n3,礫,,,,3\r\n4,シルト,,,,4\r\n"));
  ws.Put("c/OLDPAT/SHITU.TXT", Sj(u8"1,砂質,,,,1\r\n2,粘土質,,,,2\r\n"));
  ws.Put("c/OLDPAT/MAJIRI.TXT", Sj(u8"1,礫混じり,,,,1\r\n"));
  ws.Put("c/OLDPAT/KONNYU.TXT", Sj(u8"1,貝殻,,,,\r\n"));
  std::string control, data;
  for (int p = 1; p <= 4; ++p) {
    control += OldControl(std::to_string(3 * p - 2), std::to_string(p));
    data += OldData("0", "0", "0", "2", "1") +
            OldData(std::to_string(p), "2", std::to_string(10 * p), "4", "0") +
            OldData("5", std::to_string(p), "7", std::to_string(20 + p), "0");
  }
  ws.Put("c/OLDPAT/KSPCNTL.DAT", control);
  ws.Put("c/OLDPAT/KSPAT.DAT", data);
  for (const char* kind : {"SI", "MA"}) {
    control.clear();
    data.clear();
    for (int p = 1; p <= 2; ++p) {
      control += OldControl(std::to_string(2 * p - 1), std::to_string(p));
      data += OldData("1", "0", "0", "1", "1") + OldData(std::to_string(p), "1", "9", "3", "0");
    }
    ws.Put(std::string("c/OLDPAT/") + kind + "PCNTL.DAT", control);
    ws.Put(std::string("c/OLDPAT/") + kind + "PAT.DAT", data);
  }

  // The pattern-data folder: 粘土 and 砂質砂 known, 砂 registered in
  // XKISHITU.TXT only; KS patterns 1, 1000 and two above 4000.
  ws.Put("c/PAT/KISHITU.TXT",
         Sj(u8"0001,粘土,    ,    ,0,0001\r\n1001,砂質砂,    ,    ,    ,1001\r\n"));
  ws.Put("c/PAT/XKISHITU.TXT", Sj(u8"1000,砂,    ,    ,    ,1000\r\n1001,砂質砂,    ,    ,    ,"
                                  u8"1001\r\n4000,特殊土,    ,    ,    ,4000\r\n"));
  ws.Put("c/PAT/KSPCNTL.DAT",
         ControlBytes({{1, 2, 1}, {3, 3, 1000}, {4, 4, 1001}, {5, 6, 4000}, {7, 7, 4001}}));
  ws.Put("c/PAT/KSPAT.DAT",
         EncodeDataRecords({D(0, 0, 0, 1, 1), D(1, 1, 9, 9, 0), D(0, 0, 0, 0, 1), D(0, 0, 0, 0, 1),
                            D(0, 0, 0, 1, 1), D(2, 2, 8, 8, 0), D(0, 0, 0, 0, 1)}));
  ws.Put("c/PAT/KOPCNTL.DAT", "");
  ws.Put("c/PAT/KOPAT.DAT", "");
  ws.Put("c/PAT/KONNYU.TXT", Sj(u8"0001,貝殻,    ,    ,0,0000\r\n"));
  // Names longer than the title sheets keep (8 bytes of L1.txt, 4 of L3.txt)
  // and one held with blanks in L2.txt: the sheets' spelling of each is added.
  ws.Put("c/PAT/L1.txt",
         "1,AAAAAAAA-long\r\n2,BBBBBBBB-long\r\n3,CCCCCCCC-long\r\n"
         "4,DDDDDDDD-long\r\n10,ROTARY\r\n");
  ws.Put("c/PAT/L3.txt", "1,EEEE-long\r\n2,FFFF-long\r\n3,GGGG-long\r\n4,HHHH-long\r\n");
  ws.Put("c/PAT/L2.txt", "1,\"  KK \"\r\n2,\"  LL \"\r\n3,\"  MM \"\r\n4,\"  NN \"\r\n");

  const std::vector<LayerCodes> all = AllLayerCodes();
  for (int k = 0; k < folders; ++k) {
    std::string layers;
    for (int i = 0; i < kLayersPerFolder; ++i) {
      const LayerCodes& c = all[(6 * k + i) % all.size()];
      layers += std::to_string(i + 1) + "," + std::to_string(i + 1) + ".50";
      for (int code : c) layers += "," + std::to_string(code);
      layers += "\r\n";
    }
    const std::string folder = "c/OLD/B-" + std::to_string(k) + "/";
    ws.Put(folder + "N1A.TXT", layers);
    // titl1.txt: 28 fields; 16, 18 and 27 are the L1.txt, L3.txt and L2.txt codes.
    std::string title;
    for (int field = 1; field <= 28; ++field) {
      if (field > 1) title += ",";
      if (field == 16 || field == 18 || field == 27) {
        title += std::to_string(k % 4 + 1);
      } else {
        title += "t" + std::to_string(field);
      }
    }
    ws.Put(folder + "titl1.txt", title + "\r\n");
  }
}

// The pattern-data folder without its lock file, whose bytes say only who
// held the lock last.
inline Tree PatternFolderOf(const Workspace& ws) {
  Tree tree = ws.Snapshot("c/PAT");
  tree.erase("PATTERN.LCK");
  return tree;
}

}  // namespace ver4::testing
