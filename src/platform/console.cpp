/*
 * Gathers output in a buffer that empties when full, on Flush(), or after a write to a console,
 * and hands out input byte by byte from a second buffer. ErrorOut and ConsoleIn flush the
 * ConsoleOut they share before they write or refill, which keeps questions, answers and error
 * lines in order.
 */
#include "platform/console.h"

#include <algorithm>
#include <string>

#include "base/failure.h"

namespace vandrel {

namespace {

constexpr char kEndOfFileMark = 26;

[[noreturn]] void FailStream(StreamResult result) {
  Fail("EInOutError", result == StreamResult::kBadHandle ? "Invalid file handle" : "Disk Full");
}

}  // namespace

void ConsoleOut::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Flushes only when another byte needs room, so an exactly full buffer stays pending: 602
    // bytes leave as 256 and 256, with 90 still held.
    if (used_ == kStreamBufferSize) Flush();
    std::size_t take = std::min(bytes.size(), kStreamBufferSize - used_);
    std::copy_n(bytes.data(), take, buffer_ + used_);
    used_ += take;
    bytes.remove_prefix(take);
  }
}

void ConsoleOut::Write(std::string_view text) {
  Append(text);
  if (stream_.IsConsole()) Flush();
}

void ConsoleOut::WriteLine(std::string_view text) {
  Append(text);
  Append("\r\n");
  if (stream_.IsConsole()) Flush();
}

void ConsoleOut::WriteLine() { WriteLine(std::string_view()); }

void ConsoleOut::WriteRussian(std::string_view text) {
  if (!stream_.TakesRussianApart()) {
    Write(text);
    return;
  }
  // Earlier bytes must leave first, since the loop below bypasses the buffer.
  Flush();
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), kStreamBufferSize);
    StreamResult result = stream_.WriteRussian(text.data(), take);
    if (result != StreamResult::kOk) FailStream(result);
    text.remove_prefix(take);
  }
}

void ConsoleOut::WriteRussianLine(std::string_view text) {
  if (!stream_.TakesRussianApart()) {
    WriteLine(text);
    return;
  }
  WriteRussian(text);
  WriteLine();
}

void ConsoleOut::Flush() {
  if (used_ == 0) return;
  StreamResult result = stream_.Write(buffer_, used_);
  // Reset before the result is checked, so a block that failed is dropped and a later Flush() does
  // not send it again.
  used_ = 0;
  if (result != StreamResult::kOk) FailStream(result);
}

void ErrorOut::WriteLine(std::string_view text) {
  out_.Flush();
  std::string line(text);
  line += NativeLineEnd();
  // Nothing to do when standard error is gone: see the header.
  static_cast<void>(stream_.Write(line.data(), line.size()));
}

bool ConsoleIn::Ready() {
  if (next_ < end_) return true;
  out_.Flush();
  std::size_t count = 0;
  StreamResult result = stream_.Read(buffer_, kStreamBufferSize, &count);
  if (result != StreamResult::kOk) FailStream(result);
  next_ = 0;
  end_ = count;
  return count > 0;
}

char ConsoleIn::ReadAnswer() {
  if (!Ready()) return kEndOfFileMark;
  char answer = buffer_[next_++];
  // Enter alone on such a terminal gives LF, which is the whole line: skipping
  // on would swallow the next one.
  if (answer == '\n' && stream_.IsLfTerminal()) return answer;
  WaitForEnter();
  return answer;
}

void ConsoleIn::WaitForEnter() {
  for (;;) {
    // Ready() has to come first, as it makes buffer_[next_] valid; the mark stays unread for the
    // next ReadAnswer().
    if (!Ready() || buffer_[next_] == kEndOfFileMark) return;
    char c = buffer_[next_++];
    if (c == '\n') return;
    if (c == '\r') {
      // Ready() may refill here, so a CR LF split over two reads still counts as one line end.
      if (Ready() && buffer_[next_] == '\n') ++next_;
      return;
    }
  }
}

}  // namespace vandrel
