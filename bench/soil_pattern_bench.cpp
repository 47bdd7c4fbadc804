// Soil pattern resolution over a large pattern-data folder: 5,000 layers against
// a KISHITU.TXT of 3,000 rows and an XKISHITU.TXT of 1,000, 200 of the layers
// naming new descriptions that are registered (with their patterns). Reports the
// time per layer, split by what the layer needed, and its ratio to reading and
// parsing both tables once; the same run with the table rows thrown away before
// every layer shows what reusing them saves.
//
// Usage: soil_pattern_bench [work-folder]   (default: the system's temporary folder)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "context.h"
#include "platform/files.h"
#include "tables/pattern_files.h"
#include "tables/soil_pattern.h"
#include "tables/text_table.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Four(int n) {
  std::string s = "0000" + std::to_string(n);
  return s.substr(s.size() - 4);
}

std::string Text4(int n) {
  std::string s = "    " + std::to_string(n);
  return s.substr(s.size() - 4);
}

// A name of code page 932: "砂" and a number.
std::string Name(const char* kind, int i) {
  return std::string("\x8d\xbb") + kind + std::to_string(i);
}

void MakeFolder(const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root / "PAT");
  fs::create_directories(root / "OLD");
  fs::create_directories(root / "SYS");
  Write(root / "SYS" / "Dozozi.ini", "[OLD]\r\nC:\\OLD\\\r\n");
  std::string kishitu, xkishitu;
  for (int i = 1; i <= 2500; ++i) {
    kishitu +=
        Four(i % 1000) + "," + Name("K", i) + ",    ,    ,    ," + Four(1 + i % 100) + "\r\n";
  }
  for (int i = 0; i < 1000; ++i) {
    const std::string line =
        Four(1000 + i) + "," + Name("X", i) + ",    ,    ,    ," + Four(1000 + i);
    xkishitu += line + "\r\n";
    if (i < 500) kishitu += line + "\r\n";  // the first 500 are in both tables
  }
  Write(root / "PAT" / "KISHITU.TXT", kishitu);
  Write(root / "PAT" / "XKISHITU.TXT", xkishitu);
  std::vector<ver4::ControlRecord> control;
  std::vector<ver4::DataRecord> data;
  auto add = [&](int number) {
    const int32_t first = static_cast<int32_t>(data.size()) + 1;
    data.push_back({{0, 0, 0, 2, 1}});
    data.push_back({{0, 0, 64, 0, 0}});
    data.push_back({{0, 32, 64, 32, 0}});
    control.push_back(ver4::NewControlRecord(first, first + 2, static_cast<int16_t>(number)));
  };
  for (int i = 1; i <= 100; ++i) add(i);
  for (int i = 1000; i < 2000; ++i) add(i);
  for (int i = 4001; i <= 4010; ++i) add(i);
  Write(root / "PAT" / "KSPCNTL.DAT", ver4::EncodeControlRecords(control));
  Write(root / "PAT" / "KSPAT.DAT", ver4::EncodeDataRecords(data));
  Write(root / "OLD" / "KSPCNTL.DAT", Text4(1) + "    " + Text4(3) + std::string(24, ' '));
  Write(root / "OLD" / "KSPAT.DAT", Text4(0) + Text4(0) + Text4(0) + Text4(1) + Text4(1) +
                                        Text4(0) + Text4(0) + Text4(64) + Text4(64) + Text4(0));
}

void Prepare(ver4::Context& ctx, const fs::path& root) {
  ctx.Process.Files.Drives.Set('C', root.string());
  ctx.Process.Files.SystemDir = (root / "SYS").string();
  ctx.Process.Patterns.PatternFolder = "C:\\PAT\\";
  ctx.Process.Patterns.OldPatternFolder = "C:\\OLD\\";
}

// The description of layer i: every 25th a new one, every 25th after it one of
// XKISHITU.TXT only (added to KISHITU.TXT the first time), the others names of
// KISHITU.TXT.
std::string Description(int i) {
  if (i % 25 == 0) return Name("NEW", i / 25);
  if (i % 25 == 1) return Name("X", 500 + (i / 25) % 500);
  return Name("K", 1 + (i * 7919) % 2500);
}

// Time and count of the layers of one kind.
struct Part {
  double s = 0;
  int n = 0;
  void Add(double dt) {
    s += dt;
    ++n;
  }
  double Each() const { return n ? s / n : 0; }
};

struct Run {
  double total_s = 0;
  Part found;       // found in KISHITU.TXT: nothing written
  Part copied;      // found in XKISHITU.TXT only: one line added to KISHITU.TXT
  Part registered;  // new: pattern, XKISHITU.TXT and KISHITU.TXT written
  bool ok = true;
};

Run Resolve(const fs::path& root, bool keep_rows) {
  MakeFolder(root);
  ver4::Context ctx;
  Prepare(ctx, root);
  ver4::OldPatternGrid grid{};
  grid[2][0] = 3;
  Run run;
  for (int i = 0; i < 5000; ++i) {
    if (!keep_rows) ctx.Process.Patterns.TableFiles = ver4::TextTableCache{};
    const auto patterns_size = fs::file_size(root / "PAT" / "KSPCNTL.DAT");
    const auto kishitu_size = fs::file_size(root / "PAT" / "KISHITU.TXT");
    std::string code;
    const auto t0 = Clock::now();
    const ver4::Status st = ver4::ResolveSoilPattern(ctx.Process.Files, ctx.Process.Patterns,
                                                     nullptr, Description(i), code, 0, grid);
    const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!st.ok || code.empty()) run.ok = false;
    run.total_s += dt;
    if (fs::file_size(root / "PAT" / "KSPCNTL.DAT") != patterns_size) {
      run.registered.Add(dt);
    } else if (fs::file_size(root / "PAT" / "KISHITU.TXT") != kishitu_size) {
      run.copied.Add(dt);
    } else {
      run.found.Add(dt);
    }
  }
  return run;
}

double ReadBothOnce(const fs::path& root) {
  MakeFolder(root);
  ver4::Context ctx;
  Prepare(ctx, root);
  const int reps = 200;
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) {
    ver4::TextTable k, x;
    // The row counts below tell whether the reads succeeded.
    (void)ver4::ReadTextTable(ctx.Process.Files, "C:\\PAT\\KISHITU.TXT", k);
    (void)ver4::ReadTextTable(ctx.Process.Files, "C:\\PAT\\XKISHITU.TXT", x);
    if (k.rows.size() != 3000 || x.rows.size() != 1000) std::fprintf(stderr, "bad tables\n");
  }
  return std::chrono::duration<double>(Clock::now() - t0).count() / reps;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path root = base / ("ver4-soil-bench-" + std::to_string(::getpid()));
  const double once = ReadBothOnce(root);
  std::printf("reading and parsing both tables once: %.1f us\n", once * 1e6);
  for (bool keep : {true, false}) {
    const Run r = Resolve(root, keep);
    const double per_layer = r.total_s / 5000;
    std::printf("%s\n", keep ? "rows reused while the bytes are unchanged:"
                             : "rows thrown away before every layer:");
    std::printf("  5000 layers: %.3f s, %.1f us per layer (%.2f x reading both tables once)%s\n",
                r.total_s, per_layer * 1e6, per_layer / once, r.ok ? "" : "  FAILURES");
    std::printf("  %d found in KISHITU.TXT: %.1f us each (%.3f x)\n", r.found.n,
                r.found.Each() * 1e6, r.found.Each() / once);
    std::printf("  %d found in XKISHITU.TXT only: %.2f ms each\n", r.copied.n,
                r.copied.Each() * 1e3);
    std::printf("  %d registrations: %.2f ms each\n", r.registered.n, r.registered.Each() * 1e3);
  }
  fs::remove_all(root);
  return 0;
}
