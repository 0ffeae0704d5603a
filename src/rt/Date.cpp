/*
 * Keeps a date as one number, the milliseconds since the Unix epoch, and works out calendar fields
 * from it through the C library when asked. Building from fields or text goes the other way,
 * through mktime in local time. DateTools adds formatting, month lengths and splitting of
 * durations on top, and the registrations at the end offer both classes to scripts. Months count
 * from 0 in the calls but from 1 in texts.
 */
#include "rt/Date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Record.h"

namespace rt {

namespace {

std::tm calendar(double ms, bool local) {
  // Rounds down, not towards zero, so times before 1970 land in the right second: -500 ms becomes
  // -1, which is 23:59:59 UTC on 31 December 1969, where truncation would give midnight.
  auto seconds = time_t(std::floor(ms / 1000.0));
  std::tm tm{};
  if (local) {
    // The _r forms write into our own tm, not into a static one shared between threads.
    localtime_r(&seconds, &tm);
  } else {
    gmtime_r(&seconds, &tm);
  }
  return tm;
}

// Checks no ranges: mktime and timegm carry excess over, so month 12 of 2023 becomes January 2024.
std::tm fields(int year, int month, int day, int hour, int min, int sec) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // A negative value lets mktime decide whether daylight saving applies at that time.
  tm.tm_isdst = -1;
  return tm;
}

// 2024 and 2000 are leap years; 1900 is not, as it divides by 100 but not by 400.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthDays(int year, int month) {
  // month counts from 0, so 1 is February. It must lie in 0 to 11, as it indexes the table.
  return month == 1 && isLeapYear(year) ? 29 : DateTools::DAYS_OF_MONTH[size_t(month)];
}

// Reads exactly count digits at pos, or -1.
int digits(std::string_view text, size_t pos, size_t count) {
  // The caller must make sure that pos + count stays within the text; fromString does so by
  // choosing on the size first. Signs and spaces are refused as well, so -1 can only mean failure.
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

[[noreturn]] void badDate(std::string_view text) { throw Error("Invalid date format : " + std::string(text)); }

void readDay(std::string_view text, int& year, int& month, int& day) {
  if (text[4] != '-' || text[7] != '-') badDate(text);
  year = digits(text, 0, 4);
  month = digits(text, 5, 2);
  day = digits(text, 8, 2);
  // A failed read of -1 falls out of these ranges too. The month is tested before monthDays uses
  // it as an index. 2024-02-29 passes, 2023-02-29 does not.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > monthDays(year, month - 1)) badDate(text);
}

// Needs eight characters from pos on: pos is 11 after a day and 0 for a clock alone. A leap second
// such as 23:59:60 is refused.
void readClock(std::string_view text, size_t pos, int& hour, int& min, int& sec) {
  if (text[pos + 2] != ':' || text[pos + 5] != ':') badDate(text);
  hour = digits(text, pos, 2);
  min = digits(text, pos + 3, 2);
  sec = digits(text, pos + 6, 2);
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59) badDate(text);
}

std::string twoDigits(int value, char pad = '0') {
  char buffer[16];
  // Two is the least width, not a limit: 5 gives "05" or " 5", and a longer number is written in
  // full.
  std::snprintf(buffer, sizeof buffer, pad == '0' ? "%02d" : "%2d", value);
  return buffer;
}

}  // namespace

Date::Date(int year, int month, int day, int hour, int min, int sec) {
  std::tm tm = fields(year, month, day, hour, min, sec);
  // The fields are read as local time. They go no finer than seconds, so the result is a multiple
  // of 1000.
  time_ = double(std::mktime(&tm)) * 1000.0;
}

Date Date::now() {
  using namespace std::chrono;
  return Date(double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()));
}

Date Date::fromTime(double ms) { return Date(ms); }

Date Date::fromString(std::string_view text) {
  // What the text leaves out keeps these values: a clock alone falls on 1 January 1970, a day
  // alone at midnight, both in local time.
  int year = 1970, month = 1, day = 1, hour = 0, min = 0, sec = 0;
  // The length alone picks the form, and it also guarantees that the fixed positions read below
  // exist.
  switch (text.size()) {
    case 19:
      if (text[10] != ' ') badDate(text);
      readDay(text, year, month, day);
      readClock(text, 11, hour, min, sec);
      break;
    case 10:
      readDay(text, year, month, day);
      break;
    case 8:
      readClock(text, 0, hour, min, sec);
      break;
    default:
      badDate(text);
  }
  // The text's month counts from 1, the constructor's from 0: "2024-03-01" passes 2 for March.
  return Date(year, month - 1, day, hour, min, sec);
}

int Date::getFullYear() const { return calendar(time_, true).tm_year + 1900; }
int Date::getMonth() const { return calendar(time_, true).tm_mon; }
int Date::getDate() const { return calendar(time_, true).tm_mday; }
int Date::getDay() const { return calendar(time_, true).tm_wday; }
int Date::getHours() const { return calendar(time_, true).tm_hour; }
int Date::getMinutes() const { return calendar(time_, true).tm_min; }
int Date::getSeconds() const { return calendar(time_, true).tm_sec; }
// The UTC getters do not depend on the machine's time zone, so they can differ from the local ones
// even in day or year.
int Date::getUTCFullYear() const { return calendar(time_, false).tm_year + 1900; }
int Date::getUTCMonth() const { return calendar(time_, false).tm_mon; }
int Date::getUTCDate() const { return calendar(time_, false).tm_mday; }
int Date::getUTCDay() const { return calendar(time_, false).tm_wday; }
int Date::getUTCHours() const { return calendar(time_, false).tm_hour; }
int Date::getUTCMinutes() const { return calendar(time_, false).tm_min; }
int Date::getUTCSeconds() const { return calendar(time_, false).tm_sec; }

// tm_gmtoff counts seconds east of UTC, so the sign is turned: two hours ahead gives 7200 and
// returns -120. The offset is the one in force at this date, daylight saving included.
int Date::getTimezoneOffset() const { return int(-calendar(time_, true).tm_gmtoff / 60); }

// For four-digit years this is the 19-character form that fromString reads; the milliseconds are
// lost on the way.
std::string Date::toString() const { return DateTools::format(*this, "%Y-%m-%d %H:%M:%S"); }

// Indexed by tm_wday, where Sunday is 0, so the order must stay.
const std::array<std::string, 7> DateTools::DAY_SHORT_NAMES = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<std::string, 7> DateTools::DAY_NAMES = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday"};
// Indexed by tm_mon, where January is 0.
const std::array<std::string, 12> DateTools::MONTH_SHORT_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string, 12> DateTools::MONTH_NAMES = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
// February has its common length here; monthDays adds the leap day.
const std::array<int, 12> DateTools::DAYS_OF_MONTH = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string DateTools::format(const Date& date, std::string_view pattern) {
  std::tm tm = calendar(date.getTime(), true);
  int year = tm.tm_year + 1900;
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    // A pattern that ends in a lone % yields the zero character, which no case takes, so it throws
    // like an unknown code.
    char code = ++i < pattern.size() ? pattern[i] : '\0';
    switch (code) {
      case 'a': out += DAY_SHORT_NAMES[size_t(tm.tm_wday)]; break;
      case 'A': out += DAY_NAMES[size_t(tm.tm_wday)]; break;
      case 'b':
      case 'h': out += MONTH_SHORT_NAMES[size_t(tm.tm_mon)]; break;
      case 'B': out += MONTH_NAMES[size_t(tm.tm_mon)]; break;
      case 'C': out += twoDigits(year / 100); break;
      case 'd': out += twoDigits(tm.tm_mday); break;
      // The compound codes call format again with the same date, so they follow the codes they are
      // made of.
      case 'D': out += format(date, "%m/%d/%y"); break;
      case 'e': out += twoDigits(tm.tm_mday, ' '); break;
      case 'H': out += twoDigits(tm.tm_hour); break;
      case 'I': out += twoDigits(hour12); break;
      case 'k': out += twoDigits(tm.tm_hour, ' '); break;
      case 'l': out += twoDigits(hour12, ' '); break;
      case 'm': out += twoDigits(tm.tm_mon + 1); break;
      case 'M': out += twoDigits(tm.tm_min); break;
      case 'n': out += '\n'; break;
      case 'p': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
      case 'r': out += format(date, "%I:%M:%S %p"); break;
      case 'R': out += format(date, "%H:%M"); break;
      // Whole seconds since the epoch, rounded down as in calendar; the time zone has no part in
      // it.
      case 's': out += NumberText::floatToString(std::floor(date.getTime() / 1000.0)); break;
      case 'S': out += twoDigits(tm.tm_sec); break;
      case 't': out += '\t'; break;
      case 'T': out += format(date, "%H:%M:%S"); break;
      // Counts Monday as 1 to Sunday as 7, while %w below has Sunday as 0.
      case 'u': out += std::to_string(tm.tm_wday == 0 ? 7 : tm.tm_wday); break;
      case 'w': out += std::to_string(tm.tm_wday); break;
      case 'y': out += twoDigits(year % 100); break;
      case 'Y': out += std::to_string(year); break;
      case '%': out += '%'; break;
      default:
        throw Error("DateTools.format: unsupported code %" + std::string(code ? 1 : 0, code));
    }
  }
  return out;
}

// Adds elapsed time, not calendar days: 24 hours across a daylight saving change land on another
// local hour.
Date DateTools::delta(const Date& date, double ms) { return Date::fromTime(date.getTime() + ms); }

// Takes the year and month in local time, so near a month's end the answer can depend on the time
// zone.
int DateTools::getMonthDays(const Date& date) { return monthDays(date.getFullYear(), date.getMonth()); }

DateTools::Parts DateTools::parse(double ms) {
  // Each quotient keeps its fraction, and fmod then takes off what belongs to the larger unit.
  // 93784005 ms gives 1 day, 2 hours, 3 minutes, 4 seconds and 5 ms.
  double s = ms / 1000.0, m = s / 60.0, h = m / 60.0;
  return Parts{std::fmod(ms, 1000.0), NumberText::toInt(std::fmod(s, 60.0)), NumberText::toInt(std::fmod(m, 60.0)),
               NumberText::toInt(std::fmod(h, 24.0)), NumberText::toInt(h / 24.0)};
}

double DateTools::make(const Parts& p) {
  // The reverse of parse. The double factors keep the sums out of int arithmetic, so many days do
  // not overflow.
  return p.ms + 1000.0 * (p.seconds + 60.0 * (p.minutes + 60.0 * (p.hours + 24.0 * p.days)));
}

double DateTools::makeUtc(int year, int month, int day, int hour, int min, int sec) {
  std::tm tm = fields(year, month, day, hour, min, sec);
  // timegm reads the fields as UTC where mktime takes local time: 2 January 1970 at midnight gives
  // 86400000.
  return double(timegm(&tm)) * 1000.0;
}

namespace {

// Makes a new object for each result, so the date a script passed in stays as it was.
Dynamic dateValue(const Date& date) { return Dynamic::fromObject(std::make_shared<Date>(date)); }

template <size_t N>
std::vector<std::string> listOf(const std::array<std::string, N>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

QN_REGISTER_CLASS(Date, "Date", Object) {
  c.ctor<int, int, int, int, int, int>();
  c.method("getTime", &Date::getTime);
  c.method("getFullYear", &Date::getFullYear);
  c.method("getMonth", &Date::getMonth);
  c.method("getDate", &Date::getDate);
  c.method("getDay", &Date::getDay);
  c.method("getHours", &Date::getHours);
  c.method("getMinutes", &Date::getMinutes);
  c.method("getSeconds", &Date::getSeconds);
  c.method("getUTCFullYear", &Date::getUTCFullYear);
  c.method("getUTCMonth", &Date::getUTCMonth);
  c.method("getUTCDate", &Date::getUTCDate);
  c.method("getUTCDay", &Date::getUTCDay);
  c.method("getUTCHours", &Date::getUTCHours);
  c.method("getUTCMinutes", &Date::getUTCMinutes);
  c.method("getUTCSeconds", &Date::getUTCSeconds);
  c.method("getTimezoneOffset", &Date::getTimezoneOffset);
  c.method("toString", &Date::toString);
  c.staticFn("now", 0, [](DynamicArgs) { return dateValue(Date::now()); });
  c.staticFn("fromTime", 1, [](DynamicArgs a) { return dateValue(Date::fromTime(argAt<double>(a, 0))); });
  c.staticFn("fromString", 1,
             [](DynamicArgs a) { return dateValue(Date::fromString(argAt<std::string>(a, 0))); });
}

QN_REGISTER_CLASS(DateTools, "DateTools", Object) {
  // The temporary shared pointer is gone when this returns, so the reference relies on the
  // arguments still holding the date during the call.
  auto date = [](DynamicArgs a) -> const Date& { return deref(argAt<std::shared_ptr<Date>>(a, 0)); };
  c.staticFn("format", 2, [date](DynamicArgs a) {
    return Dynamic(DateTools::format(date(a), argAt<std::string>(a, 1)));
  });
  c.staticFn("delta", 2,
             [date](DynamicArgs a) { return dateValue(DateTools::delta(date(a), argAt<double>(a, 1))); });
  c.staticFn("getMonthDays", 1, [date](DynamicArgs a) { return Dynamic(DateTools::getMonthDays(date(a))); });
  c.staticMethod("seconds", &DateTools::seconds);
  c.staticMethod("minutes", &DateTools::minutes);
  c.staticMethod("hours", &DateTools::hours);
  c.staticMethod("days", &DateTools::days);
  c.staticFn("parse", 1, [](DynamicArgs a) {
    DateTools::Parts p = DateTools::parse(argAt<double>(a, 0));
    // make below reads these same five names, so the two must change together.
    return makeRecord({{"ms", p.ms}, {"seconds", p.seconds}, {"minutes", p.minutes}, {"hours", p.hours},
                       {"days", p.days}});
  });
  c.staticFn("make", 1, [](DynamicArgs a) {
    Dynamic o = argAt<Dynamic>(a, 0);
    if (o.isNull()) throwNullReference();
    return Dynamic(DateTools::make(DateTools::Parts{o.get("ms").asFloat(), o.get("seconds").asInt(), o.get("minutes").asInt(),
                                         o.get("hours").asInt(), o.get("days").asInt()}));
  });
  c.staticMethod("makeUtc", &DateTools::makeUtc);
  // Each read builds a new list, so a script that changes it does not touch the names format uses.
  // The plus sign turns the lambda into a plain function pointer.
  c.staticProp("DAY_SHORT_NAMES", +[] { return listOf(DateTools::DAY_SHORT_NAMES); });
  c.staticProp("DAY_NAMES", +[] { return listOf(DateTools::DAY_NAMES); });
  c.staticProp("MONTH_SHORT_NAMES", +[] { return listOf(DateTools::MONTH_SHORT_NAMES); });
  c.staticProp("MONTH_NAMES", +[] { return listOf(DateTools::MONTH_NAMES); });
  c.staticProp("DAYS_OF_MONTH", +[] { return std::vector<int>(DateTools::DAYS_OF_MONTH.begin(), DateTools::DAYS_OF_MONTH.end()); });
}

}  // namespace rt
