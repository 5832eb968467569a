#include "tools/pak/cli/help_language.h"

#include <CLI/CLI.hpp>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// CLI11 lines up the descriptions by counting bytes; a left column with
// Japanese in it ("ARCHIVE TEXT 必須") takes fewer columns than bytes, so
// its width is widened by the difference. A UTF-8 character of three or
// four bytes takes two columns, one of two bytes one.
class ColumnFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool isPositional) const override {
    const std::string name = make_option_name(opt, isPositional) + make_option_opts(opt);
    size_t bytes = 0;
    size_t columns = 0;
    for (size_t i = 0; i < name.size(); ++i) {
      const auto byte = static_cast<unsigned char>(name[i]);
      ++bytes;
      if ((byte & 0xC0) == 0x80) continue;
      columns += byte >= 0xE0 ? 2 : 1;
    }
    std::stringstream out;
    CLI::detail::format_help(out, name, make_option_desc(opt), get_column_width() + (bytes - columns));
    return out.str();
  }
};

}  // namespace

void useLanguage(CLI::App& app, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  app.formatter(std::make_shared<ColumnFormatter>());
  const std::shared_ptr<CLI::FormatterBase> formatter = app.get_formatter();
  formatter->label("Usage", help("help.label.usage"));
  formatter->label("OPTIONS", help("help.label.options_placeholder"));
  formatter->label("SUBCOMMAND", help("help.label.command_placeholder"));
  formatter->label("Positionals", help("help.label.positionals"));
  formatter->label("REQUIRED", help("help.label.required"));
  // Options added from now on, the commands' own help flags among them,
  // go under this heading; the program's help flag is made again to join
  // them.
  app.option_defaults()->group(help("help.label.options"));
  app.set_help_flag("-h,--help", help("help.help_flag"));
}

void nameCommandGroup(CLI::App& app, Language language) {
  for (CLI::App* command : app.get_subcommands({})) {
    command->group(render(language, "help.label.commands"));
    // A command makes its help flag before it takes the program's option
    // group; in that group it stays first, as CLI11 puts it.
    if (CLI::Option* flag = command->get_help_ptr()) flag->group(render(language, "help.label.options"));
  }
}

}  // namespace pak_tool
