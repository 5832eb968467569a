// Start-up under Wine: the launcher from its start to the engine's entry,
// with script\product.ini in a version-2 archive and an engine that returns
// at once, timed as whole processes. run-benchmarks.sh gives it the shipped
// i686 build under 32-bit Wine where the machine runs 32-bit programs, the
// x86_64 build under wine64 elsewhere.
//
// Lower bound: an empty GUI program started the same way, from the same
// wrapper, in the same Wine session (startup). A second yardstick, the same
// empty program calling into user32 once (startup_vs_user32), shows how much
// of the difference is the loading of the user services, which the
// launcher needs and the empty program does not.
//
//   bench_startup --wine-run W --launcher L --engine E --marking-engine M
//                 --empty P [--empty-user32 U] [--product-id ID]
//                 [--measured TEXT]
//
// W runs a Windows program under Wine (the build's wine-run.sh, inside a
// running Wine session); L, E, M and P are the launcher, the engine, the
// engine that leaves a mark, and the empty program. Before timing, the
// launcher is started once with M to check that it reaches the engine.
// TEXT says which build ran under which Wine; it goes into the results'
// context as "startup_measured", for the report.
//
// With --smoke and no Wine arguments, both sides are the native program
// `true`: the process timing is exercised without Wine.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

struct Program {
  std::vector<std::string> argv;
  std::string directory;
};

// Starts `program` in its directory with the standard handles on /dev/null
// and waits for it. Its exit code, or -1 when it could not run.
int runProgram(const Program& program) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    if (chdir(program.directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  bench::check(!error, "cannot copy " + from + " to " + to + ": " + error.message());
}

struct StartupFixture {
  StartupFixture() : dir("startup") {}
  bench::ScratchDir dir;
  Program launcher;
  Program empty;
  Program emptyUser32;
};

std::string productArchive(const std::string& productId) {
  pak_writer::Settings settings;  // version 2
  settings.compression = pak_writer::Compression::Always;
  return bench::buildArchive(
      {{"script\\config.ini", "[設定]\r\nvolume=80\r\n", {}},
       {"script\\product.ini", "; product\r\n[製品情報]\r\nname=" + productId + "\r\nversion=1.00\r\n", {}}},
      settings);
}

std::shared_ptr<StartupFixture> makeFixture(const std::map<std::string, std::string>& options) {
  auto fixture = std::make_shared<StartupFixture>();
  if (options.count("wine-run") == 0) {
    bench::check(bench::smoke(), "--wine-run, --launcher, --engine, --marking-engine and --empty are needed");
    fixture->launcher = {{"/bin/true"}, fixture->dir.path()};
    fixture->empty = {{"/bin/true"}, fixture->dir.path()};
    return fixture;
  }
  for (const char* name : {"launcher", "engine", "marking-engine", "empty"}) {
    bench::check(options.count(name) == 1, std::string("--") + name + " is needed");
  }
  const std::string game = fixture->dir.file("game");
  const std::string yardstick = fixture->dir.file("empty");
  std::filesystem::create_directories(game);
  std::filesystem::create_directories(yardstick);
  copyFile(options.at("launcher"), game + "/launcher.exe");
  copyFile(options.at("empty"), yardstick + "/empty.exe");
  if (options.count("empty-user32") == 1) copyFile(options.at("empty-user32"), yardstick + "/empty_user32.exe");
  const auto id = options.find("product-id");
  bench::writeFile(game + "/data.pak", productArchive(id != options.end() ? id->second : "OCSAMPLE"));
  fixture->launcher = {{options.at("wine-run"), "launcher.exe"}, game};
  fixture->empty = {{options.at("wine-run"), "empty.exe"}, yardstick};
  fixture->emptyUser32 = {{options.at("wine-run"), "empty_user32.exe"}, yardstick};

  // Once with the engine that leaves a mark: the launcher must reach it.
  copyFile(options.at("marking-engine"), game + "/system.dll");
  bench::check(runProgram(fixture->launcher) == 0, "the launcher did not end with exit code 0");
  bench::check(std::filesystem::exists(game + "/engine_ran"), "the launcher did not reach the engine");
  std::filesystem::remove(game + "/engine_ran");
  copyFile(options.at("engine"), game + "/system.dll");
  bench::check(runProgram(fixture->empty) == 0, "the empty program did not end with exit code 0");
  return fixture;
}

}  // namespace

int main(int argc, char** argv) {
  // Our own --name value options first; the rest is Google Benchmark's.
  std::map<std::string, std::string> options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool ours = arg == "--wine-run" || arg == "--launcher" || arg == "--engine" ||
                      arg == "--marking-engine" || arg == "--empty" || arg == "--empty-user32" ||
                      arg == "--product-id" || arg == "--measured";
    if (ours && i + 1 < argc) {
      options[arg.substr(2)] = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (!bench::initialize(&argc, argv)) return 1;
  if (options.count("measured") == 1) benchmark::AddCustomContext("startup_measured", options.at("measured"));

  bench::PairedOptions paired;
  paired.timing = bench::Timing::kWallClock;
  paired.repetitions = 10;
  paired.minTime = 2.0;
  bench::registerPaired(
      "startup",
      [options] {
        std::shared_ptr<StartupFixture> fixture = makeFixture(options);
        return bench::Pair{
            [fixture] { bench::check(runProgram(fixture->launcher) == 0, "the launcher failed"); },
            [fixture] { bench::check(runProgram(fixture->empty) == 0, "the empty program failed"); }};
      },
      paired);
  if (options.count("empty-user32") == 1) {
    bench::registerPaired(
        "startup_vs_user32",
        [options] {
          std::shared_ptr<StartupFixture> fixture = makeFixture(options);
          bench::check(runProgram(fixture->emptyUser32) == 0, "the empty program with user32 failed");
          return bench::Pair{
              [fixture] { bench::check(runProgram(fixture->launcher) == 0, "the launcher failed"); },
              [fixture] { bench::check(runProgram(fixture->emptyUser32) == 0, "the empty program failed"); }};
        },
        paired);
  }
  return bench::runAll();
}
