/*
 * Cuts a text held as separate characters into tokens and drives the parse of it in time slices.
 * Reading goes through one cursor, _parseIndex, which getNextChar and putBack move together with
 * the line and column counters and the end flag. getNextToken builds on these two, and the number,
 * triple and string readers build on it. The driver, proceedParsing, handles comments, version and
 * command line itself, hands other keywords to readKeyword and runs _blockStep while one is set.
 * Errors leave through fail, so a caller never sees a half-read value.
 */
#include "q3d/loaders/parsers/MD5ParserBase.h"

#include <cmath>

#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"

namespace q3d::loaders::parsers {

namespace {
// The empty string that getNextChar gives past the end is not white, which is what stops
// skipWhiteSpace there.
bool isWhite(const std::string& c) { return c == " " || c == "\t" || c == "\n" || c == "\r"; }
}  // namespace

MD5ParserBase::MD5ParserBase() : ParserBase("plainText") {}

void MD5ParserBase::fail(const std::string& message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message, 0));
}

// Past the end this returns an empty string but still advances, so a following putBack stays
// balanced. The end flag goes up with the last character itself, not with the read after it.
std::string MD5ParserBase::getNextChar() {
  std::string ch;
  if (_parseIndex >= 0 && static_cast<std::size_t>(_parseIndex) < _textData.size()) ch = _textData[_parseIndex];
  ++_parseIndex;
  if (ch == "\n") {
    ++_line;
    _charLineIndex = 0;
  } else if (ch != "\r") {
    ++_charLineIndex;
  }
  if (static_cast<std::size_t>(_parseIndex) >= _textData.size()) _reachedEOF = true;
  return ch;
}

// Steps the position and column back and works the end flag out again; _line is not touched.
void MD5ParserBase::putBack() {
  --_parseIndex;
  --_charLineIndex;
  _reachedEOF = static_cast<std::size_t>(std::max(_parseIndex, 0)) >= _textData.size();
}

void MD5ParserBase::skipWhiteSpace() {
  std::string ch;
  do ch = getNextChar();
  while (isWhite(ch));
  putBack();
}

void MD5ParserBase::ignoreLine() {
  std::string ch;
  while (!_reachedEOF && ch != "\n") ch = getNextChar();
}

// The white space after a token is consumed too, so the next getNextChar starts on the first
// character of what follows; blockEnds relies on this. An empty result means the text ended first.
std::string MD5ParserBase::getNextToken() {
  std::string token;
  while (!_reachedEOF) {
    std::string ch = getNextChar();
    if (isWhite(ch)) {
      if (token == "//") return token;
      skipWhiteSpace();
      if (!token.empty()) return token;
    } else {
      token += ch;
      // Returns before any white space is skipped: for an empty comment, "//" and a line feed,
      // skipping would eat that line feed and ignoreLine would then drop the next line.
      if (token == "//") return token;
    }
  }
  // The last token of a text without trailing white space comes out here.
  return token;
}

int MD5ParserBase::getNextInt() {
  std::string token = getNextToken();
  auto v = rt::NumberText::parseInt(token);
  if (!v) sendParseError("int type");
  return *v;
}

double MD5ParserBase::getNextNumber() {
  double v = rt::NumberText::parseFloat(getNextToken());
  // NaN is the mark of a token that is not a number.
  if (std::isnan(v)) sendParseError("float type");
  return v;
}

// There are no escapes: a backslash is an ordinary character and the next quote ends the string.
std::string MD5ParserBase::parseLiteralString() {
  skipWhiteSpace();
  if (getNextChar() != "\"") sendParseError("\"");
  std::string s;
  while (true) {
    if (_reachedEOF) sendEOFError();
    std::string ch = getNextChar();
    if (ch == "\"") return s;
    s += ch;
  }
}

void MD5ParserBase::sendParseError(const std::string& expected) {
  std::string before;
  // The cursor already stands behind the last character read, hence the step back by one.
  if (_parseIndex >= 1 && static_cast<std::size_t>(_parseIndex - 1) < _textData.size()) before = _textData[_parseIndex - 1];
  fail("Unexpected token at line " + std::to_string(_line + 1) + ", character " + std::to_string(_charLineIndex) +
       ". " + expected + " expected, but " + before + " encountered");
}

void MD5ParserBase::sendUnknownKeywordError() {
  fail("Unknown keyword at line " + std::to_string(_line + 1) + ", character " + std::to_string(_charLineIndex) + ". ");
}

void MD5ParserBase::sendEOFError() { fail("Unexpected end of file"); }

int MD5ParserBase::boundedCount(int count, int minChars, const char* what) {
  // The sign is tested first, since a negative count would become a huge unsigned one. With 500
  // characters of text and minChars 10, a count of 50 passes and 51 fails.
  if (count < 0 || static_cast<std::size_t>(count) * static_cast<std::size_t>(minChars) > _textData.size())
    fail(std::string(what) + " count " + std::to_string(count) + " at line " + std::to_string(_line + 1) +
         " is more than the file holds");
  return count;
}

int MD5ParserBase::checkedIndex(int index, int count, const char* what) {
  if (index < 0 || index >= count)
    fail(std::string(what) + " " + std::to_string(index) + " at line " + std::to_string(_line + 1) +
         " lies outside its count " + std::to_string(count));
  return index;
}

// Tokens end only at white space, so "( 1 2 3 )" reads as a triple while "(1 2 3)" fails on its
// first token "(1".
void MD5ParserBase::expectToken(const char* token) {
  if (getNextToken() != token) sendParseError(token);
}

std::array<double, 3> MD5ParserBase::parseTriple() {
  expectToken("(");
  std::array<double, 3> v;
  for (double& x : v) x = getNextNumber();
  expectToken(")");
  return v;
}

bool MD5ParserBase::blockEnds() {
  std::string ch = getNextChar();
  if (ch == "/") {
    putBack();
    if (getNextToken() == "//") ignoreLine();
    ch = getNextChar();
  }
  if (ch != "}") {
    putBack();
    return false;
  }
  return true;
}

bool MD5ParserBase::proceedParsing() {
  if (!_startedParsing) {
    _textData = getTextData();
    _startedParsing = true;
  }
  while (hasTime()) {
    if (_blockStep) {
      // A step that returns false at the end of the text has met no closing brace, which is an
      // error. After a finished block the loop goes round once more, and an empty token then leads
      // to finish.
      if (_blockStep()) _blockStep = nullptr;
      else if (_reachedEOF) sendEOFError();
      continue;
    }
    std::string token = getNextToken();
    if (token == "//") {
      ignoreLine();
    } else if (token == "MD5Version") {
      _version = getNextInt();
      if (_version != 10) fail("Unknown version number encountered!");
    } else if (token == "commandline") {
      parseCMD();
    } else if (!readKeyword(token) && !token.empty() && !_reachedEOF) {
      sendUnknownKeywordError();
    }
    // A keyword may have set a block step just now; finish has to wait until that step is done.
    if (_reachedEOF && !_blockStep) {
      finish();
      return PARSING_DONE;
    }
  }
  return MORE_TO_PARSE;
}

QN_REGISTER_CLASS(MD5ParserBase, "q3d.loaders.parsers.MD5ParserBase", ParserBase) {
  using T = MD5ParserBase;
  c.field("_textData", &T::_textData, rt::readOnly);
  c.field("_startedParsing", &T::_startedParsing);
  c.field("_parseIndex", &T::_parseIndex, rt::readOnly);
  c.field("_reachedEOF", &T::_reachedEOF);
  c.field("_line", &T::_line, rt::readOnly);
  c.field("_charLineIndex", &T::_charLineIndex, rt::readOnly);
  c.field("_version", &T::_version);
  c.method("getNextChar", &T::getNextChar);
  c.method("putBack", &T::putBack);
  c.method("skipWhiteSpace", &T::skipWhiteSpace);
  c.method("ignoreLine", &T::ignoreLine);
  c.method("getNextToken", &T::getNextToken);
  c.method("getNextInt", &T::getNextInt);
  c.method("getNextNumber", &T::getNextNumber);
  c.method("parseLiteralString", &T::parseLiteralString);
  c.method("parseCMD", &T::parseCMD);
}

}  // namespace q3d::loaders::parsers
