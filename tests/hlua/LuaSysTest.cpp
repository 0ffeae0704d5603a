/*
 * Evaluates Lua expressions against the Lib.Sys tables and compares the text each result is shown
 * as with the expected text. A case is a pair of expression and expected text, and a raised error
 * is shown as "error: " and its message. The file cases work in a scratch folder that the fixture
 * makes before each test and removes after it, with its real path put into the cases just before
 * they run. Longer scenarios are Lua functions called in place, so they too count as one
 * expression. A last test covers the web view's table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hlua/ExpressionCases.h"
#include "hlua/LuaManager.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

namespace fs = std::filesystem;
using qntest::Cases;

// The folder's name carries the process id, so test processes running side by side do not share
// it. Tests within one process reuse the name one after another.
class LuaSys : public qntest::ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    dir = fs::temp_directory_path() / ("qn-luasys-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left; the first file case
    // expects a.txt not to exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The base fixture is torn down first, so whatever it still does finds the folder in place.
    ExpressionTest::TearDown();
    fs::remove_all(dir);
  }
  // The cases with D standing for the scratch folder.
  Cases inDir(Cases cases) const {
    // The expected text is rewritten along with the expression, because error messages repeat the
    // path, as in "Can't open D/none.txt". Every "D/" in a case is taken for the folder, so a case
    // must not use those two characters for anything else.
    for (auto& c : cases)
      for (std::string* text : {&c.first, &c.second}) *text = qntest::withValues(*text, {{"D/", dir.string() + "/"}});
    return cases;
  }
  fs::path dir;
};

// Months count from zero, so Date.new(2021, 11, 24) formats as 2021/12/24. The list case builds
// 0,1,2 by two adds and a push to the front, removes the value 1, and reads the length 2 before
// pop takes the 0.
TEST_F(LuaSys, ClockConstantsAndTextFacilities) {
  // The block cases can be worked by hand. Md5 packs 'abc' and the padding byte 0x80 with the
  // lowest byte first into 0x80636261, which is -2140970399 as a signed 32-bit number. Sha1 keeps
  // the message length in bits in the last of 16 words: 3 bytes give 24. safeAdd wraps, so
  // 2147483647 plus 1 is -2147483648.
  expectAll({
      {"type(Lib.Sys.getStamp())", "number"},
      {"Lib.Sys.getTime() == math.floor(Lib.Sys.getTime())", "true"},
      {"Lib.Sys.getTime() >= math.floor(Lib.Sys.getStamp() * 1000) - 1", "true"},
      {"Lib.Sys.sleep(nil)", "nil"},
      {"Lib.Sys.sleep(0.01)", "nil"},
      {"Lib.Sys.Xml.XmlType.Element", "0"},
      {"Lib.Sys.Xml.XmlType.Document", "6"},
      {"Lib.Sys.Xml._.parse('<a x=\"1\"><b/></a>').firstElement().get('x')", "1"},
      {"Lib.Sys.Xml._.parse('<a>').toString()", "error: Xml parse error: unclosed node <a> at line 1, column 1"},
      {"Lib.Sys.Date.new(2020, 0, 1).toString()", "2020-01-01 00:00:00"},
      {"Lib.Sys.Date.new(2020, '0', 1, 13.9).getHours()", "13"},
      {"Lib.Sys.Date.new().getFullYear()", "-1"},
      {"Lib.Sys.DateTools._.format(Lib.Sys.Date.new(2021, 11, 24), '%Y/%m/%d')", "2021/12/24"},
      {"Lib.Sys.Crypto.Md5._.encode('abc')", "900150983cd24fb0d6963f7d28e17f72"},
      {"Lib.Sys.Crypto.Sha256._.encode('abc')", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"#Lib.Sys.Crypto.Md5._.str2blks('abc')", "16"},
      {"Lib.Sys.Crypto.Md5._.str2blks('abc')[1]", "-2140970399"},
      {"Lib.Sys.Crypto.Sha1._.str2blks('abc')[16]", "24"},
      {"Lib.Sys.Crypto.Sha224._.safeAdd(2147483647, 1)", "-2147483648"},
      {"Lib.Sys.Crypto.Base64._.encode(Lib.Sys.IO.Bytes._.ofString('hi'))", "aGk="},
      {"Lib.Sys.Crypto.Base64._.decode('aGk=').toString()", "hi"},
      {"Lib.Sys.IO.Bytes._.ofData({104, 105}).toString()", "hi"},
      {"Lib.Sys.IO.Bytes._.fastGet(Lib.Sys.IO.Bytes._.ofString('A'), 0)", "65"},
      {"Lib.Sys.Json._.stringify(Lib.Sys.Json._.parse('{\"a\":[1,2]}'))", "{\"a\":[1,2]}"},
      {"Lib.Sys.EReg.new('b+', 'g').replace('abbcb', 'X')", "aXcX"},
      {"Lib.Sys.EReg.new(nil, nil).match('')", "true"},
      {"Lib.Sys.Utf8._.length('h\xc3\xa9llo')", "5"},
      {"(function() local u = Lib.Sys.Utf8.new(); u.addChar(233); return u.toString() end)()", "\xc3\xa9"},
      {"(function() local l = Lib.Sys.List.new(); l.add(1); l.add(2); l.push(0); l.remove(1)"
       " return l.join(',') .. ' ' .. l.length .. ' ' .. tostring(l.pop()) end)()",
       "0,2 2 0"},
      {"Lib.Sys.List.new().first()", "nil"},
      {"Lib.Sys.Net.Host.new('127.0.0.1').toString()", "127.0.0.1"},
      {"type(Lib.Sys.Net.Host._.localhost())", "string"},
      {"Lib.Sys.VM.Thread ~= nil", "true"},
  });
}

// The cases depend on their order, since each works on the files left by those before it. The
// saved text is 8 bytes, so seeking to 4 lands on "two", and appending 'three' makes 13. D/sub
// then holds the folder deeper and the copy b.txt, hence 2 entries until b.txt is deleted.
TEST_F(LuaSys, FilesFoldersAndStreams) {
  // BytesInput takes a start and a length: from 1 with no length, 'abc' plus byte 100 reads as
  // "bcd". Start 2 with length 5 runs past the 3 bytes and is refused when the input is made,
  // while an empty input is accepted and raises Eof at the first read.
  expectAll(inDir({
      {"Lib.Sys.FileSystem._.exists('D/a.txt')", "false"},
      {"Lib.Sys.IO.File._.saveContent('D/a.txt', 'one\\ntwo\\n')", "nil"},
      {"Lib.Sys.IO.File._.getContent('D/a.txt')", "one\ntwo\n"},
      {"Lib.Sys.FileSystem._.kind('D/a.txt') .. ' ' .. Lib.Sys.FileSystem._.kind('D/')", "file dir"},
      {"Lib.Sys.FileSystem._.stat('D/a.txt').size", "8"},
      {"(function() local f = Lib.Sys.IO.File._.read('D/a.txt'); f.seek(4, Lib.Sys.IO.FileSeek.SeekBegin)"
       " local l = f.readLine(); f.close(); return l end)()",
       "two"},
      {"(function() local f = Lib.Sys.IO.File._.append('D/a.txt'); f.writeString('three'); f.close()"
       " return Lib.Sys.IO.File._.getBytes('D/a.txt').length end)()",
       "13"},
      {"Lib.Sys.FileSystem._.createDirectory('D/sub/deeper')", "nil"},
      {"Lib.Sys.IO.File._.copy('D/a.txt', 'D/sub/b.txt')", "nil"},
      {"Lib.Sys.FileSystem._.readDirectory('D/sub')[1] ~= nil", "true"},
      {"#Lib.Sys.FileSystem._.readDirectory('D/sub')", "2"},
      {"Lib.Sys.FileSystem._.deleteFile('D/sub/b.txt')", "nil"},
      {"Lib.Sys.FileSystem._.isDirectory('D/sub')", "true"},
      {"Lib.Sys.IO.File._.getContent('D/none.txt')", "error: Can't open D/none.txt: No such file or directory"},
      {"Lib.Sys.IO.File._.getContent(nil)", "error: Empty path"},
      {"(function() local o = Lib.Sys.IO.BytesOutput.new(); o.writeString('abc'); o.writeByte(100)"
       " return Lib.Sys.IO.BytesInput.new(o.getBytes(), 1, nil).readAll().toString() end)()",
       "bcd"},
      {"Lib.Sys.IO.BytesInput.new(Lib.Sys.IO.Bytes._.ofString('abc'), 1, 1).readString(1)", "b"},
      {"Lib.Sys.IO.BytesInput.new(Lib.Sys.IO.Bytes._.ofString('abc'), 2, 5)", "error: OutsideBounds"},
      {"Lib.Sys.IO.BytesInput.new(Lib.Sys.IO.Bytes._.ofString(''), nil, nil).readByte()", "error: Eof"},
  }));
}

TEST_F(LuaSys, ZipArchivesAndStreams) {
  // Writes two stored entries to memory and reads them back. Neither entry gives a fileTime, yet
  // the one read back must carry the current year.
  const char* zip = R"lua((function()
      local IO, Zip = Lib.Sys.IO, Lib.Sys.Zip
      local out = IO.BytesOutput.new()
      Zip.Writer.new(out).write({
        {fileName = "a.txt", data = IO.Bytes._.ofString("hello"), compressed = false},
        {fileName = "dir/b.bin", data = IO.Bytes._.ofData({0, 1, 2}), compressed = false},
      })
      local entries = Zip.Reader.readZip(IO.BytesInput.new(out.getBytes()))
      local e = entries[1]
      return #entries .. " " .. e.fileName .. " " .. e.fileSize .. " " .. tostring(e.compressed) .. " " ..
        Zip.Reader._.unzip(e).toString() .. " " .. entries[2].fileName .. " " .. entries[2].dataSize ..
        " " .. e.fileTime.getFullYear()
    end)())lua";
  // An archive without entries must still be readable: a reader that finds no end record raises an
  // error, as a case below shows, instead of answering 0.
  const char* empty = R"lua((function()
      local out = Lib.Sys.IO.BytesOutput.new()
      Lib.Sys.Zip.Writer.new(out).write({})
      return #Lib.Sys.Zip.Reader.new(Lib.Sys.IO.BytesInput.new(out.getBytes())).read()
    end)())lua";
  // The runtime's list holds the entries as an array does.
  const char* listed = R"lua((function()
      local IO, Zip = Lib.Sys.IO, Lib.Sys.Zip
      local entries = Lib.Sys.List.new()
      entries.add({fileName = "one.txt", data = IO.Bytes._.ofString("1"), compressed = false})
      entries.add({fileName = "two.txt", data = IO.Bytes._.ofString("22"), compressed = false})
      local out = IO.BytesOutput.new()
      Zip.Writer.new(out).write(entries)
      local read = Zip.Reader.readZip(IO.BytesInput.new(out.getBytes()))
      return #read .. " " .. read[1].fileName .. " " .. Zip.Reader._.unzip(read[1]).toString() .. " " ..
        read[2].fileName .. " " .. Zip.Reader._.unzip(read[2]).toString()
    end)())lua";
  // tm_year counts from 1900. The lambda keeps the time structs local, and localtime_r fills the
  // caller's struct instead of a shared one.
  int year = 1900 + [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year;
  }();
  // Besides the round trips, these pin the failures: bytes that are no archive, nil for the input,
  // and a compression level of 12, above the highest accepted level of 9.
  expectAll({
      {zip, "2 a.txt 5 false hello dir/b.bin 3 " + std::to_string(year)},
      {empty, "0"},
      {listed, "2 one.txt 1 two.txt 22"},
      {"Lib.Sys.Zip.Reader.readZip(Lib.Sys.IO.BytesInput.new(Lib.Sys.IO.Bytes._.ofString('not a zip archive at all')))",
       "error: Invalid zip archive: no end record"},
      {"Lib.Sys.Zip.Reader.readZip(nil)", "error: Null Object Reference"},
      {"Lib.Sys.Zip.Uncompress._.run(Lib.Sys.Zip.Compress._.run(Lib.Sys.IO.Bytes._.ofString('zzzz'), 9)).toString()",
       "zzzz"},
      {"Lib.Sys.Zip.Compress._.run(Lib.Sys.IO.Bytes._.ofString('z'), 12)", "error: Compression level must be -1 or 0 to 9"},
      {"Lib.Sys.Zip.Writer._.LOCAL_FILE_HEADER_FIELDS_SIZE", "30"},
  });
}

// Lib.WebView.new is nil, so a script cannot make a view. The true from pcall shows that open
// returns without raising, so a script that never asks isSupported still goes on.
TEST_F(LuaSys, TheWebViewSaysItIsNotSupported) {
  // Its operations answer and change nothing: pages go to the system browser.
  expectAll({
      {"Lib.WebView._.isSupported()", "false"},
      {"Lib.WebView.new", "nil"},
      {"pcall(Lib.WebView._.open, 'http://127.0.0.1/', '', false, nil, nil)", "true"},
  });
}

}  // namespace
