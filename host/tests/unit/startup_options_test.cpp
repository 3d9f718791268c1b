/*
 * Checks the start of the host: the thread that builds the application context, the context it
 * returns, and the command line. Work handed to runOnStartupThread runs on a separate thread with
 * a large stack, and an exception there ends the process with code 101 and a fatal message. The
 * option tests call parseOptions with the arguments, an address from the environment and the
 * packaged root, so the real environment is not read.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "kestrow/context.h"
#include "kestrow/options.h"
#include "kestrow/startup.h"

namespace kestrow {
namespace {

TEST(StartupThread, RunsOnAnotherThreadWithAnEightMiBStack) {
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::size_t stack = 0;
  // The locals are captured by reference and read right after the call, so the call must not
  // return before the work on the other thread has finished.
  runOnStartupThread([&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  EXPECT_NE(worker, caller);
  EXPECT_GE(stack, kStartupStackSize);
  // The upper bound leaves less than 1 MiB for rounding by the thread library and fails if a much
  // larger default stack is used.
  EXPECT_LT(stack, kStartupStackSize + 1024 * 1024);
}

TEST(StartupThreadDeathTest, PanicExitsWith101AndTheFatalMessage) {
  // The "threadsafe" style runs the test binary afresh for the exit check instead of only forking,
  // which matters because the checked code starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runOnStartupThread([] { throw std::runtime_error("boom"); }),
              ::testing::ExitedWithCode(101),
              "fatal: building the application context panicked: boom");
}

TEST(StartupThreadDeathTest, ContextBuildFailureExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const unsigned char kEmpty[] = {0x06};
  // Two entries with the same path make the build throw. The caller gets no exception to handle:
  // the process exits, as for a failure in plain startup work.
  static const PackagedFile kDuplicate[] = {{"/index.html", kEmpty, 1, 0},
                                            {"/index.html", kEmpty, 1, 0}};
  EXPECT_EXIT(buildAppContextOnStartupThread(buildConfig(), {kDuplicate, 2}),
              ::testing::ExitedWithCode(101),
              "fatal: building the application context panicked: packaged file stored twice");
}

TEST(AppContext, BuildsConfigurationFilesAndPermissions) {
  static const unsigned char kEmpty[] = {0x06};
  static const PackagedFile kFiles[] = {{"/index.html", kEmpty, 1, 0}};
  AppContext context = buildAppContextOnStartupThread(buildConfig(), {kFiles, 1});
  // These values are literals, so a change to the configured version, names or window sizes has to
  // be made here too.
  EXPECT_EQ(context.config.version, "0.2.18");
  EXPECT_EQ(context.config.productName, "Halcyr");
  EXPECT_EQ(context.config.mainWindow.label, "main");
  EXPECT_EQ(context.config.mainWindow.title, "Halcyr");
  EXPECT_EQ(context.config.mainWindow.width, 1280);
  EXPECT_EQ(context.config.mainWindow.height, 832);
  EXPECT_EQ(context.config.mainWindow.minWidth, 900);
  EXPECT_EQ(context.config.mainWindow.minHeight, 600);
  EXPECT_EQ(context.files->size(), 1u);
  EXPECT_EQ(context.permissions.window, "main");
  EXPECT_EQ(privateRootUrl(context.config), "kestrow://app/");
}

struct OptionsCase {
  std::vector<std::string> args;
  std::string env;
  bool help;
  bool version;
  std::string url;
  std::string error;
};

class OptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, Parses) {
  const auto& c = GetParam();
  Options o = parseOptions(c.args, c.env, "kestrow://app/");
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
  EXPECT_EQ(o.error, c.error);
  // With an error the url is not compared, so the empty url in those rows is no promise about its
  // value.
  if (c.error.empty()) {
    EXPECT_EQ(o.url, c.url);
  }
}

// An address on the command line wins over the environment, and "--packaged" wins too by selecting
// the packaged root. With neither an option nor an environment value the url stays empty and is
// not filled with that root.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, OptionsTest,
    ::testing::Values(
        OptionsCase{{}, "", false, false, "", ""}, OptionsCase{{"--help"}, "", true, false, "", ""},
        OptionsCase{{"-h"}, "", true, false, "", ""},
        OptionsCase{{"--version"}, "", false, true, "", ""},
        OptionsCase{{"-V"}, "", false, true, "", ""},
        OptionsCase{{}, "http://127.0.0.1:9000/", false, false, "http://127.0.0.1:9000/", ""},
        OptionsCase{{"--url", "http://x/"}, "http://env/", false, false, "http://x/", ""},
        OptionsCase{{"--url=http://y/"}, "", false, false, "http://y/", ""},
        OptionsCase{{"--packaged"}, "http://env/", false, false, "kestrow://app/", ""},
        OptionsCase{{"--url"}, "", false, false, "", "option --url needs an address"},
        OptionsCase{{"--frobnicate"}, "", false, false, "", "unknown option: --frobnicate"}));

TEST(Options, TextsNameTheVersionAndOptions) {
  EXPECT_EQ(versionText(), "kestrow 0.2.18\n");
  std::string help = helpText("kestrow");
  // Only the presence of these names is checked, so the wording and layout of the help can change
  // freely.
  for (const char* option : {"--help", "--version", "--url", "--packaged", "KESTROW_URL"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kestrow
