/*
 * Runs the brand subcommand: parsing fills a BrandOptions, brandLauncher does the work, and its
 * outcome becomes the exit code and, unless the console is quiet, a short report. addBrandCommand
 * binds the options by reference, so the BrandOptions must outlive the parse; BrandCommandLine
 * holds it as a member for that reason. Parsing has to come before run, which reads what it filled
 * in.
 */
#include "tools/pak/cli/brand_command.h"

#include <CLI/CLI.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/host.h"

namespace pak_tool {

int runBrand(const BrandOptions& options, const Console& console) {
  ConsoleEvents events(console);
  const BrandResult result = brandLauncher(options, events);
  // Tested before the general failure below, since Usage is also not Done and would otherwise exit
  // with kExitFailure.
  if (result.outcome == Outcome::Usage) return kExitUsage;
  if (result.outcome != Outcome::Done) return kExitFailure;
  if (!console.quiet()) {
    const std::string shown = pak_host::hostForTerminal(options.output);
    // No line break is added here, so the icon text continues this line; the '\n' before
    // brand.unsigned ends it with or without an icon.
    console.out << textFor(console, "brand.done", {shown, options.productId, pak_host::hostForTerminal(result.previousId)});
    if (result.iconImages != 0) console.out << textFor(console, "brand.done_icon", {std::to_string(result.iconImages)});
    console.out << '\n' << textFor(console, "brand.unsigned", {shown}) << '\n';
  }
  return kExitSuccess;
}

CLI::App* addBrandCommand(CLI::App& app, BrandOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CLI::App* command = app.add_subcommand("brand", help("help.brand"));
  command->add_option("LAUNCHER", options.launcher, help("help.brand.launcher"))->required();
  command->add_option("OUT", options.output, help("help.brand.out"))->required();
  command->add_option("--product-id", options.productId, help("help.brand.product_id"))->option_text("ID")->required();
  command->add_option("--icon", options.icon, help("help.brand.icon"))->option_text("FILE.ico|FILE.png");
  // The callback runs when the option is given, so an absent one leaves its field empty. It
  // captures the field in `options`, not this helper's parameter, and so stays valid after the
  // helper returns.
  const auto text = [&](const char* name, std::optional<std::string>& value, const char* key, const char* shown) {
    command->add_option_function<std::string>(name, [&value](const std::string& v) { value = v; }, help(key))
        ->option_text(shown);
  };
  text("--name", options.name, "help.brand.name", "TEXT");
  text("--company", options.company, "help.brand.company", "TEXT");
  text("--version", options.version, "help.brand.version", "A.B[.C.D]");
  text("--copyright", options.copyright, "help.brand.copyright", "TEXT");
  text("--description", options.description, "help.brand.description", "TEXT");
  command->footer(help("help.brand.footer"));
  return command;
}

namespace {

class BrandCommandLine : public CommandLine {
 public:
  BrandCommandLine(CLI::App& app, Language language) { subcommand = addBrandCommand(app, options_, language); }
  int run(const Console& console) override { return runBrand(options_, console); }

 private:
  BrandOptions options_;
};

}  // namespace

std::unique_ptr<CommandLine> addBrandCommandLine(CLI::App& app, Language language) {
  return std::make_unique<BrandCommandLine>(app, language);
}

}  // namespace pak_tool
