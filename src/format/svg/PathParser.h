#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/svg/PathSegment.h"
#include "rt/Object.h"

namespace format::svg {

// Turns SVG path data into path segments in one pass over the text, with one
// table lookup per character. A parser is reused for many paths; each parse
// starts from a clean state, and two parses must not run on one parser at once.
class PathParser : public rt::Object {
  QN_OBJECT(PathParser)
 public:
  // Command codes: the letters' ASCII codes.
  static constexpr int MOVE = 'M', MOVER = 'm';
  static constexpr int LINE = 'L', LINER = 'l';
  static constexpr int HLINE = 'H', HLINER = 'h';
  static constexpr int VLINE = 'V', VLINER = 'v';
  static constexpr int CUBIC = 'C', CUBICR = 'c';
  static constexpr int SCUBIC = 'S', SCUBICR = 's';
  static constexpr int QUAD = 'Q', QUADR = 'q';
  static constexpr int SQUAD = 'T', SQUADR = 't';
  static constexpr int ARC = 'A', ARCR = 'a';
  static constexpr int CLOSE = 'Z', CLOSER = 'z';

  // Character classes; 0 or more is a command letter and the count of
  // numbers in one group of it.
  static constexpr int UNKNOWN = -1;
  static constexpr int SEPARATOR = -2;
  static constexpr int FLOAT = -3;
  static constexpr int FLOAT_SIGN = -4;
  static constexpr int FLOAT_DOT = -5;
  static constexpr int FLOAT_EXP = -6;

  PathParser();

  static int commandArgs(int code);

  // Throws the parser's error text on malformed data.
  std::vector<PathSegmentPtr> parse(std::string_view text, bool convertCubics);
  // The segments before the first error, which `error` then holds (empty
  // when there is none): how a document draws a damaged path.
  std::vector<PathSegmentPtr> parseUpToError(std::string_view text, bool convertCubics, std::string& error);
  // The segment of one group of a command; null for a code that is no command.
  PathSegmentPtr createCommand(int code, const std::vector<double>& a);

  double prevX() const;
  double prevY() const;
  double prevCX() const;
  double prevCY() const;

  double lastMoveX = 0;
  double lastMoveY = 0;
  PathSegmentPtr prev;

  static std::vector<int> sCommandArgs;

 private:
  void parseInto(std::string_view text, bool convertCubics, std::vector<PathSegmentPtr>& result);
};

}  // namespace format::svg
