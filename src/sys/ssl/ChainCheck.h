#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <mbedtls/x509_crt.h>

namespace sys::ssl {

// The checks of a server's chain that the TLS library leaves out: the kind
// of alternative name a host needs, and the name constraints of the CAs
// above the server's certificate. They read the certificates' own DER.

// A certificate's subjectAltName entries of the two kinds a host is named by.
struct AltNames {
  bool readable = true;              // false: the extension is damaged
  std::vector<std::string> dnsNames;  // dNSName, as written
  std::vector<std::string> addresses;  // iPAddress, 4 or 16 bytes
};
AltNames altNamesOf(const mbedtls_x509_crt& crt);

// The DNS and IP subtrees a CA may certify (permitted) or may not
// (excluded). An IP subtree is its address followed by its mask (8 or 32
// bytes). Subtrees of other kinds (mail, directory names, URIs) do not
// bound a server's host names and are not kept.
struct NameConstraints {
  std::vector<std::string> permittedDns, excludedDns;
  std::vector<std::string> permittedIp, excludedIp;
};
// The CA's name constraints, critical or not; none when it has none. False
// with why set when they cannot be read (damaged, or of a form this check
// cannot apply, such as a minimum or maximum).
bool readNameConstraints(const mbedtls_x509_crt& ca, std::optional<NameConstraints>& out, std::string& why);

// What in the server's names breaks the constraints, for a message (the
// name and whether it is outside the permitted subtrees or inside an
// excluded one); empty when they hold.
std::string constraintViolation(const AltNames& names, const NameConstraints& constraints);

// Whether dnsName lies within the DNS subtree (case-insensitive; "a.b"
// holds a.b and its subdomains, ".a.b" only its subdomains, "" all). A
// wildcard ("*.a.b") lies within it when every name it stands for does.
bool dnsWithin(std::string_view dnsName, std::string_view subtree);
// Whether any name that dnsName can stand for lies within the subtree: for
// a wildcard, one of the names of its label's place; else dnsWithin.
bool dnsMeets(std::string_view dnsName, std::string_view subtree);

// Whether a certificate's DNS name names the host (A-labels, no trailing
// dot) as browsers read it: the same name whatever its case, or a
// wildcard "*.rest" for one label before rest, where rest is a name of two
// labels or more and no public suffix ("*.test" and "*.co.uk" name no host).
bool dnsNameMatches(std::string_view dnsName, std::string_view host);
// Whether a wildcard may stand for names at all (see dnsNameMatches);
// true for a name that is no wildcard.
bool wildcardAllowed(std::string_view dnsName);
// Whether the address (4 or 16 bytes) lies within the IP subtree (address
// and mask).
bool addressWithin(std::string_view address, std::string_view subtree);

// The server's certificates (DER, its own first) from the bytes a client
// received in a TLS 1.2 handshake, where the Certificate message goes in
// the clear; empty where it cannot be found whole.
std::vector<std::string> serverCertificates(std::string_view received);

// Parses DER certificates into chain as the TLS library does, but reads a
// CA's name constraints marked critical instead of refusing the
// certificate (its own parse knows no such extension). 0 or the library's
// error.
int parseChainKeepingNameConstraints(mbedtls_x509_crt* chain, const std::vector<std::string>& der);

// An address's bytes as text (dotted IPv4, or IPv6), for a message.
std::string addressText(std::string_view address);

}  // namespace sys::ssl
