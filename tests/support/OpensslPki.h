#pragma once

// Certificate chains made by openssl at test time, and openssl's own TLS
// server showing one of them on 127.0.0.1: for checks of what the program
// makes of chains made and served by another TLS implementation.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestUtil.h"

extern char** environ;

namespace qntest {

// A root CA, CAs under it and server certificates for "localhost" and
// 127.0.0.1, each made by openssl in a folder of the test's own.
// Certificates by name: "root"; the CAs "plain" (no constraints), "other"
// (permitted only .other.test and 10.0.0.0/8), "local" (permitted only
// localhost and 127.0.0.0/8), "excluded" (localhost and 127.0.0.0/8
// excluded), "addressOutside" (permitted only localhost and 10.0.0.0/8),
// "excludedAddress" (only 127.0.0.0/8 excluded), "excludedName" (only
// bad.example.test excluded), "other" and "local" marked critical
// ("otherCritical", "localCritical"), and "unreadable" (an IP subtree of 4
// bytes, no mask); the server certificates "<CA>Leaf" for each CA
// (alternative names localhost and 127.0.0.1); wildcards signed by
// "plain": "wildcardLeaf" (*.example.test), "tldWildcardLeaf" (*.test),
// "suffixWildcardLeaf" (*.co.uk), and "excludedNameWildcardLeaf"
// (*.example.test) by "excludedName"; and signed by the root, "noSanLeaf"
// (common name localhost, no alternative names), "otherNameLeaf" (common
// name localhost, alternative name other.example.test) and "sniLeaf"
// (localhost and xn--bcher-kva.example.test, the A-label of
// bücher.example.test).
class OpensslPki {
 public:
  OpensslPki() {
    std::ostringstream script;
    script << "set -e\ncd '" << dir_.dir().string() << "'\n"
           << "key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out \"$1.key\"; }\n"
           // sign NAME ISSUER SUBJECT: the extensions are in NAME.ext, section x.
           << "sign() { key \"$1\"; openssl req -new -key \"$1.key\" -subj \"$3\" -out \"$1.csr\";"
              " openssl x509 -req -in \"$1.csr\" -CA \"$2.pem\" -CAkey \"$2.key\" -set_serial \"$4\" -days 3650"
              " -extfile \"$1.ext\" -extensions x -out \"$1.pem\" 2>/dev/null; }\n"
           << "key root\n"
           << "openssl req -x509 -new -key root.key -subj '/CN=Quarnel Test Root' -days 3650 -out root.pem"
              " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'\n";
    const std::string ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";
    const std::map<std::string, std::string> cas = {
        {"plain", ""},
        {"other", "nameConstraints=permitted;DNS:.other.test,permitted;IP:10.0.0.0/255.0.0.0\n"},
        {"otherCritical", "nameConstraints=critical,permitted;DNS:.other.test,permitted;IP:10.0.0.0/255.0.0.0\n"},
        {"local", "nameConstraints=permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0\n"},
        {"localCritical", "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0\n"},
        {"excluded", "nameConstraints=excluded;DNS:localhost,excluded;IP:127.0.0.0/255.0.0.0\n"},
        {"addressOutside", "nameConstraints=permitted;DNS:localhost,permitted;IP:10.0.0.0/255.0.0.0\n"},
        {"excludedAddress", "nameConstraints=excluded;IP:127.0.0.0/255.0.0.0\n"},
        {"excludedName", "nameConstraints=excluded;DNS:bad.example.test\n"},
        // GeneralSubtrees [0] { GeneralSubtree { iPAddress 127.0.0.1 } }: no mask.
        {"unreadable", "2.5.29.30=DER:30:0A:A0:08:30:06:87:04:7F:00:00:01\n"},
    };
    const std::string leaf =
        "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    int serial = 1;
    auto sign = [&](const std::string& name, const std::string& issuer, const std::string& subject,
                    const std::string& ext) {
      std::ofstream(dir_.dir() / (name + ".ext")) << "[x]\n" << ext;
      script << "sign " << name << " " << issuer << " '" << subject << "' " << serial++ << "\n";
    };
    for (const auto& [name, constraints] : cas) {
      sign(name, "root", "/CN=Quarnel Test " + name + " CA", ca + constraints);
      sign(name + "Leaf", name, "/CN=localhost", leaf + "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    }
    sign("noSanLeaf", "root", "/CN=localhost", leaf);
    for (const auto& [name, issuer, san] : std::vector<std::array<std::string, 3>>{
             {"wildcardLeaf", "plain", "*.example.test"},
             {"tldWildcardLeaf", "plain", "*.test"},
             {"suffixWildcardLeaf", "plain", "*.co.uk"},
             {"excludedNameWildcardLeaf", "excludedName", "*.example.test"},
             {"otherNameLeaf", "root", "other.example.test"},
             {"sniLeaf", "root", "localhost,DNS:xn--bcher-kva.example.test"},
         })
      sign(name, issuer, "/CN=localhost", leaf + "subjectAltName=DNS:" + san + "\n");
    std::ofstream(dir_.dir() / "make.sh") << script.str();
    int status = std::system(("sh '" + (dir_.dir() / "make.sh").string() + "' 2>'" +
                              (dir_.dir() / "make.log").string() + "'").c_str());
    EXPECT_EQ(status, 0) << readFile("make.log");
  }

  std::string path(const std::string& name) const { return dir_.path(name); }
  std::string pem(const std::string& name) const { return readFile(name + ".pem"); }

 private:
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_.dir() / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempDir dir_{"pki"};
};

// `openssl s_server` on 127.0.0.1 (a port of the system's choice) showing
// a server certificate with the CA above it, answering HTTP requests with
// its status page; ended when it goes. With a server name, it shows the
// certificate (without a CA: one the root signed) only to a client that
// sends that name for SNI, and others "otherNameLeaf".
class OpensslServer {
 public:
  OpensslServer(const OpensslPki& pki, const std::string& leaf, const std::string& ca, const char* serverName = nullptr) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-www"};
    if (serverName)
      args.insert(args.end(), {"-cert", pki.path("otherNameLeaf.pem"), "-key", pki.path("otherNameLeaf.key"),
                               "-servername", serverName, "-cert2", pki.path(leaf + ".pem"), "-key2",
                               pki.path(leaf + ".key")});
    else
      args.insert(args.end(), {"-cert", pki.path(leaf + ".pem"), "-key", pki.path(leaf + ".key"), "-cert_chain",
                               pki.path(ca + ".pem")});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start openssl s_server");
    }
    // It says where it listens: "ACCEPT 127.0.0.1:port".
    std::string said;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port == 0 && std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(out[0], buf, sizeof(buf));
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
      std::size_t at = said.find("ACCEPT 127.0.0.1:");
      std::size_t nl = at == std::string::npos ? at : said.find('\n', at);
      if (nl != std::string::npos) port = std::stoi(said.substr(at + 17, nl - at - 17));
    }
    ::close(out[0]);  // what it says later goes nowhere
    EXPECT_NE(port, 0) << said;
  }
  ~OpensslServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  OpensslServer(const OpensslServer&) = delete;
  OpensslServer& operator=(const OpensslServer&) = delete;

  int port = 0;

 private:
  pid_t pid_ = -1;
};

// The table of chains that the TLS socket and the HTTPS client decide alike:
// the server certificate, the CA above it that the server shows, the host
// asked for, a text of the refusal (null: accepted), and the name the
// client must send for SNI to be shown the certificate (null: any).
struct ChainCase {
  const char* leaf;
  const char* ca;
  const char* host;
  const char* refusal;
  const char* serverName = nullptr;
};

// The names the table's hosts are looked up by (see LoopbackNames).
inline std::vector<std::string> chainCaseNames() {
  return {"a.example.test", "a.example.test.", "b.a.example.test", "example.test", "bad.example.test", "a.co.uk",
          "localhost.", "xn--bcher-kva.example.test", "xn--bcher-kva.example.test."};
}

inline const std::vector<ChainCase>& chainCases() {
  static const std::vector<ChainCase> cases = {
      {"plainLeaf", "plain", "localhost", nullptr},
      {"plainLeaf", "plain", "127.0.0.1", nullptr},
      // A common name alone names no host.
      {"noSanLeaf", "root", "localhost", "names no host in its alternative names"},
      {"noSanLeaf", "root", "127.0.0.1", "does not name the address 127.0.0.1"},
      // A CA's name constraints bound the server's names, marked critical or not.
      {"otherLeaf", "other", "localhost", "the name localhost is outside the permitted subtrees"},
      {"otherLeaf", "other", "127.0.0.1", "the name localhost is outside the permitted subtrees"},
      {"otherCriticalLeaf", "otherCritical", "localhost", "permitted subtree violation"},
      {"otherCriticalLeaf", "otherCritical", "127.0.0.1", "permitted subtree violation"},
      {"excludedLeaf", "excluded", "localhost", "the name localhost is in an excluded subtree"},
      {"excludedLeaf", "excluded", "127.0.0.1", "excluded subtree violation"},
      {"addressOutsideLeaf", "addressOutside", "127.0.0.1", "the address 127.0.0.1 is outside the permitted subtrees"},
      {"localLeaf", "local", "localhost", nullptr},
      {"localLeaf", "local", "127.0.0.1", nullptr},
      // Kept to, but marked critical: the TLS library ends the handshake.
      {"localCriticalLeaf", "localCritical", "localhost", "the names keep to them"},
      {"unreadableLeaf", "unreadable", "localhost", "cannot be read: an IP subtree is 4 bytes long"},
      // An excluded address refuses the chain by itself.
      {"excludedAddressLeaf", "excludedAddress", "localhost", "the address 127.0.0.1 is in an excluded subtree"},
      {"excludedAddressLeaf", "excludedAddress", "127.0.0.1", "the address 127.0.0.1 is in an excluded subtree"},
      // A wildcard stands for one label, and is inside an excluded subtree
      // when one of the names it stands for is.
      {"wildcardLeaf", "plain", "a.example.test", nullptr},
      {"wildcardLeaf", "plain", "example.test", "names *.example.test in its alternative names, not example.test"},
      {"wildcardLeaf", "plain", "b.a.example.test", "names *.example.test in its alternative names, not b.a.example.test"},
      {"excludedNameLeaf", "excludedName", "localhost", nullptr},
      {"excludedNameWildcardLeaf", "excludedName", "bad.example.test", "the name *.example.test is in an excluded subtree"},
      {"excludedNameWildcardLeaf", "excludedName", "a.example.test", "the name *.example.test is in an excluded subtree"},
      // A wildcard over a top-level domain or a public suffix names no host.
      {"tldWildcardLeaf", "plain", "example.test", "a wildcard over a top-level domain or a public suffix (*.test)"},
      {"suffixWildcardLeaf", "plain", "a.co.uk", "a wildcard over a top-level domain or a public suffix (*.co.uk)"},
      // The refusal of a wrong name says which names the certificate holds.
      {"otherNameLeaf", "root", "localhost", "names other.example.test in its alternative names, not localhost"},
      // A name ending with a dot is the name without it, for the
      // certificate and for SNI; a name outside ASCII is its A-labels.
      {"wildcardLeaf", "plain", "a.example.test.", nullptr},
      {"sniLeaf", "root", "localhost.", nullptr, "localhost"},
      {"sniLeaf", "root", "b\xc3\xbc" "cher.example.test", nullptr, "xn--bcher-kva.example.test"},
      {"sniLeaf", "root", "B\xc3\xbc" "cher.Example.TEST.", nullptr, "xn--bcher-kva.example.test"},
  };
  return cases;
}

}  // namespace qntest
