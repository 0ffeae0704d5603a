/*
 * Scans path data once and emits a segment each time a command has gathered its numbers. The table
 * filled by the constructor maps each ASCII code through commandArgs: a command letter to its
 * number count, the rest to negative classes. parseInto holds the open command and hands full
 * groups to createCommand, which resolves relative coordinates against prev and closes against
 * lastMoveX and lastMoveY. Those three members carry state from one segment to the next, so
 * segments must be made in text order.
 */
#include "format/svg/PathParser.h"

#include <cctype>
#include <initializer_list>
#include <string>

#include "format/svg/ArcSegment.h"
#include "format/svg/CubicSegment.h"
#include "format/svg/DrawSegment.h"
#include "format/svg/MoveSegment.h"
#include "format/svg/QuadraticSegment.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace format::svg {

// Empty until the first parser is constructed, then 128 entries, one per ASCII code.
std::vector<int> PathParser::sCommandArgs;

namespace {

// Works only while the four number classes stay contiguous, from FLOAT at -3 down to FLOAT_EXP at
// -6; separators, unknown characters and command counts lie above that range.
bool isNumberClass(int c) { return c <= PathParser::FLOAT && c >= PathParser::FLOAT_EXP; }

}  // namespace

PathParser::PathParser() {
  // Filled once, before any parse can read it: the function-local static
  // makes the first construction safe even if two threads race for it.
  static const bool filled = [] {
    sCommandArgs.resize(128);
    for (int i = 0; i < 128; ++i) sCommandArgs[static_cast<std::size_t>(i)] = commandArgs(i);
    return true;
  }();
  (void)filled;
}

// Letters are matched without regard to case. std::toupper is called for ASCII only, since it is
// undefined for most values outside unsigned char. A letter given a count here also needs a case
// in createCommand, or the scanner would receive a null segment.
int PathParser::commandArgs(int code) {
  if (code == 10) return SEPARATOR;
  int c = code >= 0 && code < 128 ? std::toupper(code) : code;
  switch (c) {
    case 9:
    case 13:
    case ' ':
    case ',':
      return SEPARATOR;
    case '+':
    case '-':
      return FLOAT_SIGN;
    case '.':
      return FLOAT_DOT;
    case 'E':
      return FLOAT_EXP;
    case 'Z':
      return 0;
    case 'H':
    case 'V':
      return 1;
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'Q':
    case 'S':
      return 4;
    case 'C':
      return 6;
    case 'A':
      return 7;
    default:
      return c >= '0' && c <= '9' ? FLOAT : UNKNOWN;
  }
}

// With no previous segment the current point is the origin, so a leading "m 5 5" lands on (5, 5).
double PathParser::prevX() const { return prev ? prev->prevX() : 0; }
double PathParser::prevY() const { return prev ? prev->prevY() : 0; }
double PathParser::prevCX() const { return prev ? prev->prevCX() : 0; }
double PathParser::prevCY() const { return prev ? prev->prevCY() : 0; }

std::vector<PathSegmentPtr> PathParser::parse(std::string_view text, bool convertCubics) {
  std::vector<PathSegmentPtr> result;
  parseInto(text, convertCubics, result);
  return result;
}

// The segments outlive a throw because parseInto appends to this function's own vector; in parse
// the vector is lost with the exception. Only rt::Error is caught here.
std::vector<PathSegmentPtr> PathParser::parseUpToError(std::string_view text, bool convertCubics, std::string& error) {
  std::vector<PathSegmentPtr> result;
  error.clear();
  try {
    parseInto(text, convertCubics, result);
  } catch (const rt::Error& e) {
    error = e.what();
  }
  return result;
}

void PathParser::parseInto(std::string_view text, bool convertCubics, std::vector<PathSegmentPtr>& result) {
  // prev stays set after a parse, so without this reset a relative first command would start from
  // the end of the previous path.
  lastMoveX = 0;
  lastMoveY = 0;
  prev = nullptr;
  std::vector<double> numbers;
  numbers.reserve(7);
  int command = -1;
  int expected = -1;
  bool finished = false;
  std::size_t commandPos = 0;
  const int* classes = sCommandArgs.data();
  const std::size_t length = text.size();

  std::size_t pos = 0;
  while (pos <= length) {
    // One step past the end reads as a space. The unsigned cast keeps bytes from 128 up positive,
    // so they fail the range test below and become UNKNOWN instead of indexing before the table.
    int code = pos < length ? static_cast<unsigned char>(text[pos]) : ' ';
    int cls = code > 0 && code < 128 ? classes[code] : UNKNOWN;
    if (cls == UNKNOWN) throw rt::Error("failed parsing path near '" + std::string(text.substr(pos)) + "'");

    if (cls == SEPARATOR) {
      ++pos;
    } else if (cls < 0 && (command == ARC || command == ARCR) && (numbers.size() == 3 || numbers.size() == 4)) {
      // An arc flag is one character, so "0015" is two flags and the number 15
      // (icons are commonly written that way).
      if (code != '0' && code != '1') throw rt::Error("failed parsing path near '" + std::string(text.substr(pos)) + "'");
      // Once both flags are in, five numbers are held and whole numbers are scanned again: "1 1 0
      // 0015 5" yields 1, 1, 0, 0, 0, 15, 5.
      numbers.push_back(code == '1' ? 1.0 : 0.0);
      ++pos;
    } else if (cls < 0) {
      // Separators between numbers are optional, so a number also ends where the next one must
      // begin: "10-5" gives 10 and -5, "1.5.5" gives 1.5 and .5.
      std::size_t start = pos;
      bool seenDot = cls == FLOAT_DOT || cls == FLOAT_EXP;
      // -1 outside an exponent, then the count of characters taken after the "e". A sign is
      // accepted only at 0, so "1e-5-3" gives 1e-5 and -3.
      int expPos = cls == FLOAT_EXP ? 0 : -1;
      for (++pos; pos < length; ++pos) {
        int ch = static_cast<unsigned char>(text[pos]);
        int c = ch < 128 ? classes[ch] : UNKNOWN;
        if (!isNumberClass(c)) break;
        if (c == FLOAT_DOT) {
          if (seenDot) break;
          seenDot = true;
        }
        if (expPos >= 0) {
          if (c == FLOAT || (c == FLOAT_SIGN && expPos == 0)) {
            ++expPos;
            continue;
          }
          break;
        }
        if (c == FLOAT_EXP) {
          // An exponent takes no fraction, so a dot after it starts a new number: "1e5.5" gives
          // 1e5 and .5.
          seenDot = true;
          expPos = 0;
        } else if (c == FLOAT_SIGN) {
          break;
        }
      }
      // Numbers with no open command, before the first letter or after a close, are scanned but
      // not kept.
      if (command >= 0) numbers.push_back(rt::NumberText::parseFloat(text.substr(start, pos - start)));
    } else {
      command = code;
      expected = cls;
      numbers.clear();
      finished = false;
      commandPos = pos;
      ++pos;
    }

    if (command >= 0 && static_cast<int>(numbers.size()) == expected) {
      // The cubic itself holds no start point, so it has to be read here, before prev is replaced;
      // for a first segment it is the origin.
      double sx = 0, sy = 0;
      if (convertCubics && prev) {
        sx = prev->prevX();
        sy = prev->prevY();
      }
      prev = createCommand(command, numbers);
      if (convertCubics && prev->getType() == PathSegment::CUBIC) {
        // prev stays the whole cubic while the result gets only its quadratics, so a smooth curve
        // that follows reflects the cubic's control point.
        for (auto& q : static_cast<CubicSegment&>(*prev).toQuadratics(sx, sy)) result.push_back(std::move(q));
      } else {
        result.push_back(prev);
      }
      finished = true;
      // A close takes no numbers and is complete at once. Dropping the command keeps the 0 == 0
      // match from adding another close at each later separator.
      if (expected == 0) {
        command = -1;
        expected = -1;
      } else if (command == MOVE) {
        // Further pairs after a move are lines: "M 0 0 10 10" gives a move to (0, 0) and a line to
        // (10, 10). Other commands with numbers repeat as themselves.
        command = LINE;
      } else if (command == MOVER) {
        command = LINER;
      }
      commandPos = pos;
      numbers.clear();
    }
  }

  // Raised when the last command has no full group: "L 1" reports (1/2). In "L 1 2 3" one group is
  // complete, so the lone 3 is dropped without an error.
  if (command >= 0 && !finished)
    throw rt::Error("Unfinished command (" + std::to_string(numbers.size()) + "/" + std::to_string(expected) +
                    ") near '" + std::string(text.substr(commandPos)) + "'");
}

PathSegmentPtr PathParser::createCommand(int code, const std::vector<double>& a) {
  // Missing numbers read as 0, which matters to direct callers; parseInto passes full groups.
  auto at = [&a](std::size_t i) { return i < a.size() ? a[i] : 0.0; };
  double px = prevX(), py = prevY();
  switch (code) {
    case MOVE:
      // Kept as the subpath start that a later close returns to.
      lastMoveX = at(0);
      lastMoveY = at(1);
      return std::make_shared<MoveSegment>(lastMoveX, lastMoveY);
    case MOVER:
      lastMoveX = at(0) + px;
      lastMoveY = at(1) + py;
      return std::make_shared<MoveSegment>(lastMoveX, lastMoveY);
    case LINE:
      return std::make_shared<DrawSegment>(at(0), at(1));
    case LINER:
      return std::make_shared<DrawSegment>(at(0) + px, at(1) + py);
    case HLINE:
      return std::make_shared<DrawSegment>(at(0), py);
    case HLINER:
      return std::make_shared<DrawSegment>(at(0) + px, py);
    case VLINE:
      return std::make_shared<DrawSegment>(px, at(0));
    case VLINER:
      return std::make_shared<DrawSegment>(px, at(0) + py);
    case CUBIC:
      return std::make_shared<CubicSegment>(at(0), at(1), at(2), at(3), at(4), at(5));
    case CUBICR:
      return std::make_shared<CubicSegment>(at(0) + px, at(1) + py, at(2) + px, at(3) + py, at(4) + px, at(5) + py);
    case SCUBIC:
      // The first control point is the last one mirrored in the current point: at (100, 50) with
      // last control (80, 40) it is (120, 60). After a segment whose control point is its own end,
      // it falls on the current point.
      return std::make_shared<CubicSegment>(2 * px - prevCX(), 2 * py - prevCY(), at(0), at(1), at(2), at(3));
    case SCUBICR:
      return std::make_shared<CubicSegment>(2 * px - prevCX(), 2 * py - prevCY(), at(0) + px, at(1) + py, at(2) + px,
                                            at(3) + py);
    case QUAD:
      return std::make_shared<QuadraticSegment>(at(0), at(1), at(2), at(3));
    case QUADR:
      return std::make_shared<QuadraticSegment>(at(0) + px, at(1) + py, at(2) + px, at(3) + py);
    case SQUAD:
      return std::make_shared<QuadraticSegment>(2 * px - prevCX(), 2 * py - prevCY(), at(0), at(1));
    case SQUADR:
      return std::make_shared<QuadraticSegment>(2 * px - prevCX(), 2 * py - prevCY(), at(0) + px, at(1) + py);
    case ARC:
      // An arc also needs its start point, and a nonzero flag counts as true.
      return std::make_shared<ArcSegment>(px, py, at(0), at(1), at(2), at(3) != 0, at(4) != 0, at(5), at(6));
    case ARCR:
      // Only the end point is relative; the first five numbers are used as in the absolute form.
      return std::make_shared<ArcSegment>(px, py, at(0), at(1), at(2), at(3) != 0, at(4) != 0, at(5) + px, at(6) + py);
    case CLOSE:
    case CLOSER:
      // Drawn as a line to the subpath start, which becomes the current point: after "M10 10 l5 0
      // z", "m1 1" moves to (11, 11).
      return std::make_shared<DrawSegment>(lastMoveX, lastMoveY);
    default:
      return nullptr;
  }
}

QN_REGISTER_CLASS(PathParser, "format.svg.PathParser", rt::Object) {
  c.ctor<>();
  c.field("lastMoveX", &PathParser::lastMoveX);
  c.field("lastMoveY", &PathParser::lastMoveY);
  c.field("prev", &PathParser::prev);
  c.method("parse", &PathParser::parse);
  c.method("createCommand", &PathParser::createCommand);
  c.method("prevX", &PathParser::prevX);
  c.method("prevY", &PathParser::prevY);
  c.method("prevCX", &PathParser::prevCX);
  c.method("prevCY", &PathParser::prevCY);
  c.staticMethod("commandArgs", &PathParser::commandArgs);
  // Read-only: the scanner indexes it without bounds checks.
  c.staticField("sCommandArgs", static_cast<const std::vector<int>*>(&PathParser::sCommandArgs));
  // The constants are passed by address; as static constexpr members they have storage that lasts
  // for the whole program.
  for (auto [name, value] :
       std::initializer_list<std::pair<const char*, const int*>>{{"MOVE", &PathParser::MOVE},
                                                                 {"MOVER", &PathParser::MOVER},
                                                                 {"LINE", &PathParser::LINE},
                                                                 {"LINER", &PathParser::LINER},
                                                                 {"HLINE", &PathParser::HLINE},
                                                                 {"HLINER", &PathParser::HLINER},
                                                                 {"VLINE", &PathParser::VLINE},
                                                                 {"VLINER", &PathParser::VLINER},
                                                                 {"CUBIC", &PathParser::CUBIC},
                                                                 {"CUBICR", &PathParser::CUBICR},
                                                                 {"SCUBIC", &PathParser::SCUBIC},
                                                                 {"SCUBICR", &PathParser::SCUBICR},
                                                                 {"QUAD", &PathParser::QUAD},
                                                                 {"QUADR", &PathParser::QUADR},
                                                                 {"SQUAD", &PathParser::SQUAD},
                                                                 {"SQUADR", &PathParser::SQUADR},
                                                                 {"ARC", &PathParser::ARC},
                                                                 {"ARCR", &PathParser::ARCR},
                                                                 {"CLOSE", &PathParser::CLOSE},
                                                                 {"CLOSER", &PathParser::CLOSER},
                                                                 {"UNKNOWN", &PathParser::UNKNOWN},
                                                                 {"SEPARATOR", &PathParser::SEPARATOR},
                                                                 {"FLOAT", &PathParser::FLOAT},
                                                                 {"FLOAT_SIGN", &PathParser::FLOAT_SIGN},
                                                                 {"FLOAT_DOT", &PathParser::FLOAT_DOT},
                                                                 {"FLOAT_EXP", &PathParser::FLOAT_EXP}})
    c.staticField(name, value);
}

}  // namespace format::svg
