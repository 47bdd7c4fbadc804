#pragma once
// One small workspace for the checks and the transaction of a run: drive C:
// holds the source folder C:\OLD\B-1 with a file of most families, the
// destination C:\NEW (already there, with a file of its own, a hidden file and
// a sub-folder), and the pattern-data folders C:\PAT\NEW\ and C:\PAT\OLD\ with
// every table the data need; the system directory (outside drive C:) names the
// old folder in Dozozi.ini.

#include <string>

#include "context.h"
#include "run/run_conversion.h"
#include "support/recording_ui.h"
#include "support/workspace.h"

namespace ver4::testing {

class RunFixture {
 public:
  // registers: the layer's soil is one that KISHITU.TXT lacks, so the run
  // registers it; otherwise the run changes nothing in the pattern-data folder.
  explicit RunFixture(bool registers = true) {
    ws.Put("c/OLD/B-1/N1A.TXT", "1,1.50,0,0,1,0,0,0\r\n2,3.00,0,0,2,0,0,0\r\n");
    ws.Put("c/OLD/B-1/N11.TXT", "1,1.00,123,x\r\n");
    ws.Put("c/OLD/B-1/G72.TXT", "1,1.00,1,2,3,x\r\n");
    ws.Put("c/OLD/B-1/N6.txt", "1,1.00,1,1.00,1.00,1,1,100000000000000\r\n");
    ws.Put("c/OLD/B-1/N7.txt", "1,1.00,1,1.00,2.00,a,b\r\n");
    ws.Put("c/OLD/B-1/G9053.txt", "1,1.0,1.00,1,2,3\r\n1,1.0,2.00,4,5,6\r\n");
    ws.Put("c/OLD/B-1/G100.TXT", "copied whole\r\n");
    ws.Put("c/OLD/B-1/memo.doc", "new memo");
    ws.Put("c/OLD/B-1/titl1.txt",
           "A,B,C,D,E,F,G,2001,1,2,3,4,5,6,7,1,8,1,9,10,11,12,13,14,15,16,1,18\r\n");

    ws.Put("c/NEW/keep.txt", "the destination's own");
    ws.Put("c/NEW/MEMO.DOC", "old memo");
    ws.Put("c/NEW/.hidden", "hidden");
    ws.Put("c/NEW/SUB/inner.txt", "inner");

    const std::string kishitu = std::string(registers ? "1000,SAND" : "1000,CLAY") +
                                ",    ,    ,    ,1000\r\n1001,SILT,    ,    ,    ,1001\r\n";
    ws.Put("c/PAT/NEW/KISHITU.TXT", kishitu);
    ws.Put("c/PAT/NEW/XKISHITU.TXT", kishitu);
    ws.Put("c/PAT/NEW/l10.txt", "100,A\r\n120,B\r\n");
    ws.Put("c/PAT/NEW/L18b.txt", "3,C\r\n");
    ws.Put("c/PAT/NEW/L100.txt", "1,ITEM\r\n");
    ws.Put("c/PAT/NEW/L23.txt", "1,X,0,0\r\n");
    ws.Put("c/PAT/NEW/L1.txt", "1,ONE\r\n");
    ws.Put("c/PAT/NEW/L2.txt", "1,TWO\r\n");
    ws.Put("c/PAT/NEW/L3.txt", "1,FOUR\r\n");
    ws.Put("c/PAT/OLD/L9.txt", "1,ITEM\r\n");
    ws.Put("c/PAT/OLD/L8.txt", "1,Y,0\r\n");
    ws.Put("c/PAT/OLD/SIPCNTL.DAT", "");
    ws.Put("c/PAT/OLD/SIPAT.DAT", "");
    ws.Put("c/PAT/OLD/KSPCNTL.DAT", "");
    ws.Put("c/PAT/OLD/KSPAT.DAT", "");
    ws.Put("c/PAT/OLD/MAPCNTL.DAT", "");
    ws.Put("c/PAT/OLD/MAPAT.DAT", "");
    ws.Put("sys/Dozozi32.ini", "[Dozozi32]\r\n\"C:\\PAT\\NEW\\\"\r\n");
    ws.Put("sys/Dozozi.ini", "[Dozozi]\r\n\"C:\\PAT\\OLD\\\"\r\n");

    ctx.Process.Files.Drives.Set('C', ws.Path("c"));
    ctx.Process.Files.SystemDir = ws.Path("sys");
    ctx.Process.Patterns.PatternFolder = "C:\\PAT\\NEW\\";
    ctx.Process.Patterns.OldPatternFolder = "C:\\PAT\\OLD\\";
    ctx.Process.Patterns.OldKishituTable = {{1, "CLAY", 0}, {2, "SILT", 0}};
  }

  RunOutcome Run(const std::string& source = "C:\\OLD\\B-1",
                 const std::string& destination = "C:\\NEW") {
    ui.SetTexts(source, destination);
    ui.AnswerWith(Answer::kYes);
    return RunConversion(ctx.Process, ctx.Run, ui);
  }

  Workspace ws;
  Context ctx;
  RecordingUi ui;
};

}  // namespace ver4::testing
