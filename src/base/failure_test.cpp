#include "base/failure.h"

#include <gtest/gtest.h>

#include <regex>

namespace vandrel {
namespace {

// Calls through a volatile pointer keep every level a real stack frame.
void RaiseDeep(int depth);
void (*volatile raise_deep)(int) = RaiseDeep;

[[gnu::noinline]] void RaiseDeep(int depth) {
  if (depth > 0) raise_deep(depth - 1);
  Fail("EFOpenError", "Unable to open file \"a.pas\"");
}

TEST(FailureTest, ReportForm) {
  try {
    RaiseDeep(3);
    FAIL();
  } catch (const Failure& failure) {
    const std::string report = FormatFailureReport(failure);
    const std::regex form(
        "An unhandled exception occurred at \\$([0-9A-F]{8}) :\r\n"
        "EFOpenError : Unable to open file \"a\\.pas\"\r\n"
        "(  \\$[0-9A-F]{8}\r\n){1,17}"
        "\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(report, match, form)) << report;
    // The first address line is the failing place of the first line.
    EXPECT_NE(report.find("\r\n  $" + match[1].str() + "\r\n"), std::string::npos);
    // The recursion shows as callers; at most 16 of them follow.
    ASSERT_GE(failure.addresses().size(), 4u);
    EXPECT_LE(failure.addresses().size(), 17u);
  }
}

void RaiseVeryDeep(int depth);
void (*volatile raise_very_deep)(int) = RaiseVeryDeep;

[[gnu::noinline]] void RaiseVeryDeep(int depth) {
  if (depth > 0) raise_very_deep(depth - 1);
  Fail("EInOutError", "Disk Full");
}

TEST(FailureTest, AtMostSixteenCallers) {
  try {
    RaiseVeryDeep(40);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.addresses().size(), 17u);
  }
}

TEST(FailureTest, EmptyAddressListStillFormsReport) {
  // A report is always complete, whatever the stack walk could find.
  Failure failure("EOSError", "Failed to execute \"x\" : 2");
  std::string report = FormatFailureReport(failure);
  EXPECT_EQ(report.rfind("An unhandled exception occurred at $", 0), 0u);
  EXPECT_NE(report.find("\r\nEOSError : Failed to execute \"x\" : 2\r\n"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace vandrel
