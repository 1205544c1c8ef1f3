// The one failure type of the tool. A service that cannot do its job throws a
// Failure; nothing catches it except the program's entry, which writes the
// failure report and ends the run with exit status 217.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel {

constexpr int kFailureExitStatus = 217;

class Failure : public std::exception {
 public:
  // Captures the code addresses of the place that constructs it and of its
  // callers; kept out of line so that the first address is that place.
  [[gnu::noinline]] Failure(std::string kind, std::string message, std::vector<std::string> hint = {});

  const std::string& kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The failing place first, then at most 16 callers, innermost first. Each
  // address is an offset from the image base of the module that holds it.
  const std::vector<std::uint32_t>& addresses() const { return addresses_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // Lines for the user that the report does not hold: the likely cause and
  // what to do about it (a program that is not found, say). The program's
  // entry writes them to standard error after the report; most failures
  // have none.
  const std::vector<std::string>& hint() const { return hint_; }

 private:
  std::string kind_;
  std::string message_;
  std::vector<std::string> hint_;
  std::vector<std::uint32_t> addresses_;
};

// Throws a Failure; inline, so the captured addresses start in the raiser.
[[noreturn, gnu::always_inline]] inline void Fail(std::string kind, std::string message,
                                                  std::vector<std::string> hint = {}) {
  throw Failure(std::move(kind), std::move(message), std::move(hint));
}

// The report lines, each ended by CR LF:
//   An unhandled exception occurred at $XXXXXXXX :
//   KIND : MESSAGE
//     $XXXXXXXX            (one per address)
//   (empty line)
std::string FormatFailureReport(const Failure& failure);

// Implemented per OS: the return addresses of the current call stack as
// offsets from their image bases, at most `max_count` of them. The first is
// the return address into the caller's caller when `skip` is 0: the caller
// itself (the place that asks) is never listed, and `skip` passes over that
// many further frames.
std::vector<std::uint32_t> CaptureCodeAddresses(int skip, int max_count);

}  // namespace vandrel
