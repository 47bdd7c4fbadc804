#pragma once
// The picture commands of ver4conv: patterns (the sheet of hatch patterns of a
// pattern-data folder) and log (the borehole log of a converted folder).

#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"

namespace ver4 {

// ver4conv [global options] patterns [--folder DIR] [--old] [--number N]...
//          [--paper a4|a3] [--out FILE]
// args holds the command name first. Returns the exit status.
int PatternsCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err);

// ver4conv [global options] log FOLDER [--paper a4|a3] [--out FILE]
int LogCommand(const GlobalOptions& global, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);

}  // namespace ver4
