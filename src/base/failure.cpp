#include "base/failure.h"

#include <cstdio>
#include <utility>

namespace vandrel {

namespace {
// The failing place and at most 16 callers.
constexpr int kMaxAddresses = 17;

std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(value));
  return text;
}
}  // namespace

Failure::Failure(std::string kind, std::string message, std::vector<std::string> hint)
    : kind_(std::move(kind)),
      message_(std::move(message)),
      hint_(std::move(hint)),
      // The first address is the return address into the constructing code.
      addresses_(CaptureCodeAddresses(0, kMaxAddresses)) {}

std::string FormatFailureReport(const Failure& failure) {
  const auto& addresses = failure.addresses();
  std::string report = "An unhandled exception occurred at ";
  report += Hex8(addresses.empty() ? 0 : addresses.front());
  report += " :\r\n";
  report += failure.kind() + " : " + failure.message() + "\r\n";
  for (std::uint32_t address : addresses) report += "  " + Hex8(address) + "\r\n";
  report += "\r\n";
  return report;
}

}  // namespace vandrel
