#pragma once

#include <array>
#include <functional>
#include <string>

#include "nme/geom/Vector3D.h"
#include "q3d/core/math/Quaternion.h"
#include "q3d/loaders/parsers/ParserBase.h"
#include "rt/Bind.h"

namespace q3d::loaders::parsers {

// The text tokenizer the MD5 mesh and animation parsers share: tokens are
// runs of characters other than space, tab, line feed and carriage return;
// "//" starts a comment; errors carry the line (from 1) and character.
class MD5ParserBase : public ParserBase {
  QN_OBJECT(MD5ParserBase)
 public:
  MD5ParserBase();

  std::string getNextChar();
  void putBack();
  void skipWhiteSpace();
  void ignoreLine();
  std::string getNextToken();
  int getNextInt();
  double getNextNumber();
  std::string parseLiteralString();
  void parseCMD() { parseLiteralString(); }
  [[noreturn]] void sendParseError(const std::string& expected);
  [[noreturn]] void sendUnknownKeywordError();
  [[noreturn]] void sendEOFError();
  // Reads tokens while there is time: comments, the version and the command
  // line here, every other keyword through readKeyword; at the end of the
  // text, finish.
  bool proceedParsing() override;

  std::string _textData;
  bool _startedParsing = false;
  int _parseIndex = 0;
  bool _reachedEOF = false;
  int _line = 0;
  int _charLineIndex = 0;
  int _version = 0;

 protected:
  // Reads what follows a keyword of the file kind; false for one it does not know.
  virtual bool readKeyword(const std::string&) { return false; }
  // Builds the assets once the whole text is read.
  virtual void finish() {}
  // A count read from the file, refused when the text could not hold that
  // many records of at least `minChars` characters each.
  int boundedCount(int count, int minChars, const char* what);
  // A record number that must lie below the count read before it.
  int checkedIndex(int index, int count, const char* what);
  void expectToken(const char* token);
  // "(", three numbers, ")".
  std::array<double, 3> parseTriple();
  [[noreturn]] void fail(const std::string& message);
  // Reads the characters after a record: an optional comment, then whether
  // the block's "}" follows.
  bool blockEnds();
  // The block being read, one record per call, so that a long block spreads
  // over several slices; true once its closing "}" is read.
  std::function<bool()> _blockStep;
};

// What the reflected MD5 parser classes share: the constructor taking an
// additional rotation axis and angle, the type tests and the tokens every
// MD5 text holds.
template <class T>
void describeMD5Parser(rt::ClassBuilder<T>& c) {
  c.template ctor<nme::geom::Vector3DPtr, double>(nullptr, 0.0);
  c.staticMethod("supportsType", &T::supportsType);
  c.staticMethod("supportsData", &T::supportsData);
  c.constants({{"VERSION_TOKEN", "MD5Version"}, {"COMMAND_LINE_TOKEN", "commandline"}, {"COMMENT_TOKEN", "//"}});
}

}  // namespace q3d::loaders::parsers
