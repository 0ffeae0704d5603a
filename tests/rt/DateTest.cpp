/*
 * Checks dates and the date tools: construction, parsing, formatting, durations and access by
 * name. Each test runs in a fixture that sets the TZ variable of the process to one fixed zone and
 * puts the old value back, so the expected local times hold on any machine. Instants are
 * milliseconds since 1970 in UTC, and makeUtc supplies them independently of the zone. Months
 * count from 0 in constructors but from 1 in text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Date.h"
#include "rt/Error.h"
#include "support/TestUtil.h"
#include "rt/Reflect.h"

using rt::Date;
using rt::DateTools;

namespace {

// Local time is pinned to a zone with daylight saving (written as a POSIX
// rule, so no time-zone database is needed) and restored afterwards.
class DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // The text is copied before setenv runs, since the pointer from getenv may not survive a
    // change to the environment.
    if (hadTz_) savedTz_ = tz;
    // POSIX writes offsets with the opposite sign, so CET-1 is one hour ahead of UTC. Summer time
    // runs from the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // The C library takes up a changed TZ here.
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells an unset TZ from one set to an empty text; savedTz_ is empty in both cases.
  bool hadTz_ = false;
  std::string savedTz_;
};

constexpr double HOUR = 3600000.0;

}  // namespace

TEST_F(DateTest, ConstructsInLocalTime) {
  Date d(2020, 0, 1, 0, 0, 0);
  EXPECT_EQ(d.getTime(), DateTools::makeUtc(2019, 11, 31, 23, 0, 0));  // CET is UTC+1
  EXPECT_EQ(d.toString(), "2020-01-01 00:00:00");
  EXPECT_EQ(d.getFullYear(), 2020);
  EXPECT_EQ(d.getMonth(), 0);
  EXPECT_EQ(d.getDate(), 1);
  EXPECT_EQ(d.getDay(), 3);  // a Wednesday
  // Local midnight is 23:00 UTC on the day before, so even the year differs.
  EXPECT_EQ(d.getUTCFullYear(), 2019);
  EXPECT_EQ(d.getUTCHours(), 23);
  // The offset is UTC minus local time in minutes, hence negative east of Greenwich.
  EXPECT_EQ(d.getTimezoneOffset(), -60);

  Date summer(2021, 6, 14, 12, 30, 15);
  EXPECT_EQ(summer.getTime(), DateTools::makeUtc(2021, 6, 14, 10, 30, 15));  // CEST is UTC+2
  EXPECT_EQ(summer.getHours(), 12);
  EXPECT_EQ(summer.getMinutes(), 30);
  EXPECT_EQ(summer.getSeconds(), 15);
  EXPECT_EQ(summer.getTimezoneOffset(), -120);

  // Fields out of range carry over as the calendar does.
  EXPECT_EQ(Date(2020, 12, 1, 0, 0, 0).toString(), "2021-01-01 00:00:00");
  // Day 0 is the day before the first: month 2 is March, so this is the last of February in a leap
  // year.
  EXPECT_EQ(Date(2020, 2, 0, 0, 0, 0).toString(), "2020-02-29 00:00:00");
  // 61 minutes make 1 hour and 1 minute; 25 + 1 hours make one day and 2 hours.
  EXPECT_EQ(Date(2020, 0, 1, 25, 61, 0).toString(), "2020-01-02 02:01:00");
}

TEST_F(DateTest, FromTimeAndBack) {
  // makeUtc takes whole seconds, so the milliseconds are added by hand.
  double t = DateTools::makeUtc(1999, 11, 31, 23, 59, 59) + 999;
  Date d = Date::fromTime(t);
  EXPECT_EQ(d.getTime(), t);
  EXPECT_EQ(d.toString(), "2000-01-01 00:59:59");
  EXPECT_EQ(d.getUTCSeconds(), 59);
  // Before the epoch the seconds still round down.
  EXPECT_EQ(Date::fromTime(-1).getUTCFullYear(), 1969);
  // One millisecond before the epoch is 23:59:59.999; rounding toward zero would give second 0.
  EXPECT_EQ(Date::fromTime(-1).getUTCSeconds(), 59);
  EXPECT_EQ(DateTools::makeUtc(1970, 0, 1, 0, 0, 0), 0.0);
}

TEST_F(DateTest, FromStringReadsTheThreeFormsAndRejectsOthers) {
  EXPECT_EQ(Date::fromString("2021-07-14 12:30:15").getTime(), Date(2021, 6, 14, 12, 30, 15).getTime());
  EXPECT_EQ(Date::fromString("2021-07-14").toString(), "2021-07-14 00:00:00");
  // A time alone is taken as local time on the first day of 1970.
  EXPECT_EQ(Date::fromString("08:05:09").toString(), "1970-01-01 08:05:09");
  EXPECT_EQ(Date::fromString("2020-02-29 23:59:59").toString(), "2020-02-29 23:59:59");
  // Some of these have the wrong shape; others, such as February 29 in 2021, have the right shape
  // but name no real date. Parsing refuses what the constructor would carry over.
  for (std::string bad : {"", "2021-7-14", "2021-07-14T12:30:15", "2021/07/14", "2021-13-01", "2021-02-29",
                          "2021-00-10", "24:00:00", "12:60:00", "ab:cd:ef", "2021-07-14 12:30"}) {
    EXPECT_THROW(Date::fromString(bad), rt::Error) << bad;
  }
  EXPECT_EQ(qntest::errorOf([] { Date::fromString("x"); }), "Invalid date format : x");
}

TEST_F(DateTest, FormatCodes) {
  Date d(2009, 2, 7, 15, 4, 5);  // Saturday
  struct Case {
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {"%Y-%m-%d %H:%M:%S", "2009-03-07 15:04:05"},
      {"%a %A %b %h %B", "Sat Saturday Mar Mar March"},
      {"%C %y %D", "20 09 03/07/09"},
      {"[%e] [%k] [%l] %I %p", "[ 7] [15] [ 3] 03 PM"},
      {"%r|%R|%T", "03:04:05 PM|15:04|15:04:05"},
      {"%u %w", "6 6"},
      {"%%%n%t", "%\n\t"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTools::format(d, c.pattern), c.text) << c.pattern;
  // Sunday is 7 for %u but 0 for %w, and midnight is 12 AM.
  EXPECT_EQ(DateTools::format(Date(2009, 2, 8, 0, 0, 0), "%u %w %I %p"), "7 0 12 AM");
  EXPECT_EQ(DateTools::format(Date::fromTime(1234567890000.0), "%s"), "1234567890");
  EXPECT_THROW(DateTools::format(d, "%Q"), rt::Error);
  // A percent sign at the end has no code after it and is refused too.
  EXPECT_THROW(DateTools::format(d, "100%"), rt::Error);
}

TEST_F(DateTest, ArithmeticAndDurations) {
  EXPECT_EQ(DateTools::getMonthDays(Date(2020, 1, 10, 0, 0, 0)), 29);
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 is one.
  EXPECT_EQ(DateTools::getMonthDays(Date(1900, 1, 10, 0, 0, 0)), 28);
  EXPECT_EQ(DateTools::getMonthDays(Date(2000, 1, 10, 0, 0, 0)), 29);
  EXPECT_EQ(DateTools::getMonthDays(Date(2021, 3, 10, 0, 0, 0)), 30);
  EXPECT_EQ(DateTools::delta(Date(2021, 0, 31, 12, 0, 0), DateTools::days(1)).toString(), "2021-02-01 12:00:00");
  // Across the spring change a day of 24 hours moves the clock by one hour.
  EXPECT_EQ(DateTools::delta(Date(2021, 2, 27, 12, 0, 0), DateTools::days(1)).toString(), "2021-03-28 13:00:00");
  EXPECT_EQ(DateTools::seconds(2), 2000.0);
  EXPECT_EQ(DateTools::minutes(1.5), 90000.0);
  EXPECT_EQ(DateTools::hours(1), HOUR);

  // Each part has a different value, so that a mix-up between two of them shows.
  double span = DateTools::days(3) + DateTools::hours(4) + DateTools::minutes(5) + DateTools::seconds(6) + 7;
  DateTools::Parts p = DateTools::parse(span);
  EXPECT_EQ(p.days, 3);
  EXPECT_EQ(p.hours, 4);
  EXPECT_EQ(p.minutes, 5);
  EXPECT_EQ(p.seconds, 6);
  EXPECT_EQ(p.ms, 7);
  EXPECT_EQ(DateTools::make(p), span);
  EXPECT_EQ(DateTools::DAY_NAMES[0], "Sunday");
  EXPECT_EQ(DateTools::MONTH_SHORT_NAMES[11], "Dec");
  // The table holds the common year; the 29 days of a leap February come from getMonthDays.
  EXPECT_EQ(DateTools::DAYS_OF_MONTH[1], 28);
}

TEST_F(DateTest, ReachableByReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Date");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic args[] = {rt::Dynamic(2020), rt::Dynamic(0), rt::Dynamic(1)};  // the rest are 0
  rt::Dynamic d = rt::Type::createInstance(*cls, args);
  EXPECT_EQ(d.get("toString")().asString(), "2020-01-01 00:00:00");
  EXPECT_EQ(cls->value().get("fromString")("2020-01-01").get("getTime")().asFloat(), d.get("getTime")().asFloat());

  rt::Dynamic tools = rt::ClassInfo::byName("DateTools")->value();
  EXPECT_EQ(tools.get("format")(d, "%d/%m").asString(), "01/01");
  // 25 hours split into one day and one hour.
  EXPECT_EQ(tools.get("parse")(DateTools::hours(25)).get("days").asInt(), 1);
  EXPECT_EQ(tools.get("DAY_SHORT_NAMES").asArray()->length(), 7u);
  EXPECT_THROW(tools.get("format")(nullptr, "%d"), rt::Error);
}
