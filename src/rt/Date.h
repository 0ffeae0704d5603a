#pragma once

#include <array>
#include <string>
#include <string_view>

#include "rt/Object.h"

namespace rt {

// A point in time, held as milliseconds since 1970-01-01 UTC. Construction
// and the plain getters use local time; the getUTC... getters use UTC.
class Date : public Object {
  QN_OBJECT(Date)
 public:
  // month counts from 0; out-of-range fields carry over as the C calendar
  // does (day 0 is the last day of the previous month). Daylight saving is
  // the system calendar's choice.
  Date(int year, int month, int day, int hour, int min, int sec);

  static Date now();
  static Date fromTime(double ms);
  // "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DD" or "hh:mm:ss" (that time on 1970-01-01),
  // all local time.
  static Date fromString(std::string_view text);

  double getTime() const { return time_; }
  int getFullYear() const;
  int getMonth() const;
  int getDate() const;
  int getDay() const;  // 0 is Sunday
  int getHours() const;
  int getMinutes() const;
  int getSeconds() const;
  int getUTCFullYear() const;
  int getUTCMonth() const;
  int getUTCDate() const;
  int getUTCDay() const;
  int getUTCHours() const;
  int getUTCMinutes() const;
  int getUTCSeconds() const;
  // Minutes to add to local time to get UTC, as the web's Date has it.
  int getTimezoneOffset() const;

  // "YYYY-MM-DD hh:mm:ss" in local time.
  std::string toString() const override;

 private:
  explicit Date(double ms) : time_(ms) {}
  double time_;
};

// Durations, calendar sums and formatting of dates.
class DateTools {
 public:
  static const ClassInfo& staticClass();

  static const std::array<std::string, 7> DAY_SHORT_NAMES;
  static const std::array<std::string, 7> DAY_NAMES;
  static const std::array<std::string, 12> MONTH_SHORT_NAMES;
  static const std::array<std::string, 12> MONTH_NAMES;
  static const std::array<int, 12> DAYS_OF_MONTH;  // of a common year

  // strftime-like codes: %a %A %b %h %B %C %d %D %e %H %I %k %l %m %M %n %p
  // %r %R %s %S %t %T %u %w %y %Y %%; any other code is an error.
  static std::string format(const Date& date, std::string_view pattern);
  static Date delta(const Date& date, double ms);
  static int getMonthDays(const Date& date);
  static double seconds(double n) { return n * 1000.0; }
  static double minutes(double n) { return n * 60000.0; }
  static double hours(double n) { return n * 3600000.0; }
  static double days(double n) { return n * 86400000.0; }

  struct Parts {
    double ms = 0;
    int seconds = 0;
    int minutes = 0;
    int hours = 0;
    int days = 0;
  };
  // Splits a duration in ms into its parts; make is the reverse.
  static Parts parse(double ms);
  static double make(const Parts& parts);
  // Milliseconds since the epoch of a UTC calendar time (month from 0).
  static double makeUtc(int year, int month, int day, int hour, int min, int sec);
};

}  // namespace rt
