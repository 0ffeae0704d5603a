/*
 * Exercises the Env statics natively and by reflection: reading lines, counting in characters,
 * rounding, unit conversion, logging, bitmaps and setup. Two fixtures carry the shared work: one
 * writes bytes to a temporary file and reads them back as lines, the other puts back process-wide
 * values a test has changed. Tests that change further globals, such as font names, the trace
 * handler or environment variables, restore those themselves.
 */
#include "env/Env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Trace.h"
#include "sys/io/FileInput.h"

using env::Env;

namespace {

const std::string E_ACUTE = "\xc3\xa9";

// Lines read back from a real file holding the given bytes.
class ReadUtf8Line : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs running at the same time from sharing a file.
    path_ = std::filesystem::temp_directory_path() / ("qn-env-" + std::to_string(::getpid()) + ".txt");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::vector<std::string> lines(const std::string& bytes, size_t count) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path_, std::ios::binary) << bytes;
    sys::io::FileInput in(path_.string());
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back(Env::readUtf8Line(in));
    return out;
  }
  // Reads two lines because a broken byte may stand at the start of the second, as in "ok"
  // followed by a bad lead.
  std::string error(const std::string& bytes) {
    try {
      lines(bytes, 2);
    } catch (const rt::Error& e) {
      return e.message();
    }
    return "(no error)";
  }

 private:
  std::filesystem::path path_;
};

// Restores the statics a test changes.
class EnvStatics : public ::testing::Test {
 protected:
  // These statics outlive a test, so a scale of 1.3 left behind would change the results of
  // whichever test runs next.
  void TearDown() override {
    Env::SCALE = 1.0;
    Env::UNIT_TESTING = false;
    Env::setScreenDpi(72);
  }
};

}  // namespace

TEST_F(ReadUtf8Line, LineEndsAndByteOrderMarks) {
  using L = std::vector<std::string>;
  // The literal is split because a hex escape takes as many hex digits as follow: joined up,
  // "\xbfabc" would be read as one number.
  EXPECT_EQ(lines("\xef\xbb\xbf" "abc\r\n", 1), L{"abc"});
  // Reading on past the end gives an empty line, not an error.
  EXPECT_EQ(lines("abc", 2), (L{"abc", ""}));
  EXPECT_EQ(lines("abc\r", 1), L{"abc\r"});  // at the end the bytes come back as they are
  EXPECT_EQ(lines("one\ntwo\r\nthree", 3), (L{"one", "two", "three"}));
  EXPECT_EQ(lines("a\n\nb\n", 2), (L{"a", "b"}));  // a line end that starts a line is dropped
  EXPECT_EQ(lines("caf" + E_ACUTE + "\n", 1), L{"caf" + E_ACUTE});
  // A one-byte last line is a line.
  EXPECT_EQ(lines("ab\nc", 2), (L{"ab", "c"}));
  // A line may start with a character from U+F000 to U+FFFF; only a broken
  // lead byte is refused.
  EXPECT_EQ(lines("x\n\xef\xbc\x81!\n", 2), (L{"x", "\xef\xbc\x81!"}));
  // 0xEF must be followed by two continuation bytes. Here it is followed by "A" or by nothing, and
  // below by one good byte and then "A".
  EXPECT_EQ(error("\xef\x41"), "This file not utf8 based");
  EXPECT_EQ(error("\xef"), "This file not utf8 based");
  EXPECT_EQ(error("ok\n\xef\xbb" "A\n"), "This file not utf8 based");
}

TEST_F(ReadUtf8Line, TheRunnerStopsWhenTheFileReportsItsEnd) {
  std::filesystem::path p = std::filesystem::temp_directory_path() / ("qn-env-loop-" + std::to_string(::getpid()));
  std::ofstream(p, std::ios::binary) << "select 1;\nselect 2;\n";
  // The file ends in a newline, and the end is reported after a read has run into it. The loop
  // therefore makes a third read, which returns an empty line, so callers must expect one.
  sys::io::FileInput in(p.string());
  std::vector<std::string> got;
  while (!in.eof()) got.push_back(Env::readUtf8Line(in));
  std::filesystem::remove(p);
  EXPECT_EQ(got, (std::vector<std::string>{"select 1;", "select 2;", ""}));
}

TEST(Env, CharacterFunctions) {
  std::string three = E_ACUTE + E_ACUTE + "\xc3\xa8";  // three two-byte characters
  EXPECT_EQ(three.size(), 6u);
  EXPECT_EQ(Env::uLength(three), 3);
  EXPECT_EQ(Env::uLength(""), 0);
  // Without a length the rest of the text is returned, and a length that is too large is cut at
  // the end. A start beyond the end gives an empty string.
  EXPECT_EQ(Env::uSubstr(three, 1), E_ACUTE + "\xc3\xa8");
  EXPECT_EQ(Env::uSubstr(three, 1, 0), "");
  EXPECT_EQ(Env::uSubstr(three, 99, -1), "");
  EXPECT_EQ(Env::uSubstr(three, 0, 2), E_ACUTE + E_ACUTE);
  EXPECT_EQ(Env::uSubstr(three, 2, 9), "\xc3\xa8");
  EXPECT_EQ(Env::uCharCodeAt(three, 2), 0xE8);
  EXPECT_EQ(Env::uCharCodeAt(three, 3), -1);
  EXPECT_EQ(Env::uCharCodeAt("a\xe2\x82\xac", 1), 0x20AC);

  std::string text = E_ACUTE + E_ACUTE + "needle";
  EXPECT_EQ(Env::uIndexOf(text, "needle"), 2);
  EXPECT_EQ(Env::uIndexOf(text, "pin"), -1);
  // The two accented letters and the first "needle" fill characters 0 to 7. A search from 5 is
  // past the first start at 2, so it finds the second at 8.
  EXPECT_EQ(Env::uIndexOf(text + "needle", "needle", 5), 8);
  EXPECT_EQ(Env::indexOfToUIndexOf(text, 4), 2);
  EXPECT_EQ(Env::indexOfToUIndexOf(text, 3), 2);  // inside a character: it started before
  EXPECT_EQ(Env::indexOfToUIndexOf(text, 0), 0);
  // An offset past the end gives the length in characters, 8, though the text has 10 bytes.
  EXPECT_EQ(Env::indexOfToUIndexOf(text, 100), 8);
}

TEST(Env, RoundHalvesUpwardWithSixDecimalsAndA64BitRange) {
  struct Case {
    double x, rounded;
  };
  // Upward means towards positive infinity: -1.2345675 becomes -1.234567, not -1.234568.
  // 2147.4836475 times a million is 2147483647.5, which rounds past the largest 32-bit integer.
  const Case cases[] = {
      {0.1234565, 0.123457},        {2.0000005, 2.000001},     {0.00000025, 0},        {-1.2345675, -1.234567},
      {2147.4836475, 2147.483648},  {2147.5, 2147.5},          {5000.1234567, 5000.123457},
      {-3000000.0000004, -3000000}, {123456789.1234564, 123456789.123456},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Env::round(c.x), c.rounded) << c.x;
  EXPECT_TRUE(std::isnan(Env::round(std::nan(""))));
  EXPECT_EQ(Env::round(1e300), 1e300);
}

TEST_F(EnvStatics, MillimetresAndPixels) {
  EXPECT_EQ(Env::getScreenDpi(), 72);
  // 25.4 mm is one inch, so the result equals the dots per inch times SCALE: 72 * 1.3 = 93.6.
  EXPECT_DOUBLE_EQ(Env::mmToPixels(25.4), 72);
  Env::SCALE = 1.3;
  EXPECT_NEAR(Env::mmToPixels(25.4), 93.6, 1e-9);
  EXPECT_NEAR(Env::pixelsToMm(93.6), 25.4, 1e-9);
  Env::setScreenDpi(96);
  Env::SCALE = 1;
  EXPECT_DOUBLE_EQ(Env::mmToPixels(25.4), 96);
}

TEST(EnvDeathTest, ScreenDpiFromTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the variable anew
  setenv("QN_SCREEN_DPI", "144", 1);
  // The value is worked out in the child process and comes back as its exit code, so the dpi held
  // by this process stays as it was.
  EXPECT_EXIT(std::exit(Env::mmToPixels(25.4) == 144 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  setenv("QN_SCREEN_DPI", "not a number", 1);
  EXPECT_EXIT(std::exit(Env::getScreenDpi() == 72 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  // Later tests, and processes they start, would otherwise inherit the variable.
  unsetenv("QN_SCREEN_DPI");
}

TEST_F(EnvStatics, LogLineAndUnitTesting) {
  rt::PosInfos pos{"view.ProjectListView", "createProject", 42, "ProjectListView.cpp"};
  ::testing::internal::CaptureStdout();
  Env::log(rt::Dynamic("x"), pos);
  Env::log(rt::Dynamic(), pos);
  Env::log(rt::Dynamic(1.5), pos);
  // With this flag set log writes nothing, so the "hidden" line is absent from the captured text
  // below.
  Env::UNIT_TESTING = true;
  Env::log(rt::Dynamic("hidden"), pos);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "view.ProjectListView->createProject[42] x\n"
            "view.ProjectListView->createProject[42] null\n"
            "view.ProjectListView->createProject[42] 1.5\n");
}

TEST_F(EnvStatics, ReachableByReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Env");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic env = cls->value();
  EXPECT_EQ(env.get("ACCURACY").asInt(), 1000000);
  EXPECT_EQ(env.get("defaultSystemFontName").asString(), "_sans");
  EXPECT_EQ(env.get("defaultSystemFontSize").asFloat(), 12);
  EXPECT_EQ(env.get("MAX_TEXTURE_SIZE").asInt(), 2048);
  EXPECT_NEAR(env.get("AWAILABLE_TIME_FOR_DRAW").asFloat(), 1.0 / 6, 1e-12);
  // The write goes through to the native static, which the next line reads directly; the fixture
  // puts it back.
  env.set("SCALE", 2.0);
  EXPECT_EQ(Env::SCALE, 2.0);
  EXPECT_EQ(env.get("uLength")(E_ACUTE).asInt(), 1);
  EXPECT_EQ(env.get("uSubstr")("abc", 1).asString(), "bc");
  EXPECT_EQ(env.get("uSubstr")("abc", 1, 1).asString(), "b");
  EXPECT_EQ(env.get("round")(0.1234565).asFloat(), 0.123457);

  // The array is emptied in place: list still refers to the same array and sees a length of 0. A
  // null array raises an error.
  rt::Dynamic list = rt::makeArray({1, 2, 3});
  env.get("emptyArrayInt")(list);
  EXPECT_EQ(list.asArray()->length(), 0u);
  EXPECT_THROW(env.get("emptyArrayFloat")(nullptr), rt::Error);

  ::testing::internal::CaptureStdout();
  // A reflective call passes the position as a plain record, whose fields must have these names.
  env.get("log")("hi", rt::makeRecord({{"className", "A"}, {"methodName", "m"}, {"lineNumber", 7}}));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "A->m[7] hi\n");
  EXPECT_GT(env.get("getCurrentTimeStamp")().asFloat(), 0);
}

namespace {

TEST_F(EnvStatics, BitmapsAndAssetFiles) {
  struct Case {
    bool transparent;
    std::uint32_t pixel;
  };
  // An opaque bitmap starts as black with full alpha, a transparent one with all four channels
  // zero.
  for (Case c : {Case{true, 0x00000000}, Case{false, 0xFF000000}}) {
    auto data = Env::createBitmapData(3, 2, c.transparent);
    EXPECT_EQ(data->get_width(), 3);
    EXPECT_EQ(data->get_transparent(), c.transparent);
    EXPECT_EQ(data->getPixel32(2, 1), c.pixel) << c.transparent;
    Env::disposeBitmapData(data);
    EXPECT_TRUE(data->nmeDisposed());
  }
  // Null is accepted by both dispose functions.
  Env::disposeBitmapData(nullptr);
  Env::disposeBitmap(nullptr);
  auto bitmap = std::make_shared<nme::display::Bitmap>(Env::createBitmapData(1, 1));
  auto data = bitmap->get_bitmapData();
  // Disposes of the pixel data and also takes it off the bitmap, so the second call below meets a
  // bitmap without data.
  Env::disposeBitmap(bitmap);
  EXPECT_TRUE(data->nmeDisposed());
  EXPECT_EQ(bitmap->get_bitmapData(), nullptr);
  Env::disposeBitmap(bitmap);

  // The root must be set before the path is asked for, as the file is looked up below it.
  nme::Assets::setRoot(QN_SOURCE_DIR);
  std::ifstream asset(Env::getPathToAssetFile("initProject.sql"));
  EXPECT_TRUE(asset.good()) << Env::getPathToAssetFile("initProject.sql");
}

TEST_F(EnvStatics, SetupLoadsTheFontsAndRoutesTraces) {
  nme::Assets::setRoot(QN_SOURCE_DIR);
  // The window supplies the stage that setup() works on. Its quality is lowered first so that the
  // change to BEST can be seen.
  nme::app::Headless window(100, 100);
  window.stage()->quality = nme::display::StageQuality::LOW;
  Env::setup();
  EXPECT_EQ(Env::defaultSystemFontName, "DejaVu Sans Mono");
  EXPECT_EQ(Env::defaultSystemBoldFontName, "DejaVu Sans Mono Bold");
  EXPECT_EQ(window.stage()->quality, nme::display::StageQuality::BEST);
  ::testing::internal::CaptureStdout();
  QN_TRACE(std::string("traced"));
  std::string out = ::testing::internal::GetCapturedStdout();
  // Setup installed a handler for the whole process; it is taken out before later tests trace.
  rt::setTraceHandler(nullptr);
  EXPECT_NE(out.find("->"), std::string::npos) << out;
  EXPECT_NE(out.find("] traced\n"), std::string::npos) << out;
  // The reflection test expects "_sans" as the default font name, and the fixture does not restore
  // the names.
  Env::defaultSystemFontName = Env::defaultSystemBoldFontName = "_sans";
}

}  // namespace
