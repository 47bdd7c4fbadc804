#pragma once
// The picture commands (patterns, log) draw through cairo and the font
// libraries, which no other command needs. ver4conv does not link them: it
// hands a picture command, with the arguments it was started with, to the
// program ver4conv-pictures in its own folder, which runs the same command
// line with the picture commands linked in. So a conversion starts without
// loading a library it never uses.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"

namespace ver4 {

using PictureCommand = int (*)(const GlobalOptions& global, const std::vector<std::string>& args,
                               std::ostream& out, std::ostream& err);

// The picture program's main: the picture commands run in this process.
void RunPicturesHere(PictureCommand patterns, PictureCommand log);
// ver4conv's main: a picture command replaces this process by the picture
// program, started with argv (as main was given it; kept, not copied).
void HandPicturesTo(char** argv);

// Runs the picture command args[0] as chosen above. Handing it over returns
// only when the picture program cannot be started (said on err).
int RunPictureCommand(const GlobalOptions& global, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err);

}  // namespace ver4
