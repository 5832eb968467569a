// pak brand LAUNCHER OUT --product-id ID [--icon FILE] [--name TEXT]
// [--company TEXT] [--version A.B[.C.D]] [--copyright TEXT]
// [--description TEXT]: a new launcher for a maker's product
// (brand_launcher.h).
#pragma once

#include "tools/pak/cli/commands.h"
#include "tools/pak/ops/brand_launcher.h"

namespace CLI {
class App;
}

namespace pak_tool {

// Exit code 0 when OUT was written; 1 when the launcher or the icon is
// refused or OUT cannot be written; 2 bad usage (an option's value).
int runBrand(const BrandOptions& options, const Console& console);

// The subcommand, its options and its help, filling `options`.
CLI::App* addBrandCommand(CLI::App& app, BrandOptions& options, Language language = Language::English);

}  // namespace pak_tool
