// The console texts that the end-to-end tests expect, as bytes: English lines
// end in CR LF, the Russian twins are code page 866.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace vandrel::e2e {

inline std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

// Lines joined, each followed by CR LF: how the tool saves every file.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes += Line(line);
  return bytes;
}

inline const std::string kBanner = Line("Tessmar's Vandrel for using with FPC. Vertion 0.99.5b");

// The pairs that end a run early: no line end after the Russian text.
inline std::string ListsMissingPair() {
  return Line("Error! A file needfiles.txt or renfiles.txt does not exist. ") +
         ToCp866("Ошибка! Файл needfiles.txt или renfiles.txt не существует. ");
}

inline std::string SourcesMissingPair() {
  return Line("Error! Some files does not exist. ") + ToCp866("Ошибка! Некоторые файлы не существуют. ");
}

// The entry's bytes appear as listed.
inline std::string OutsideOutputPair(const std::string& entry) {
  return Line("Error! The file " + entry + " would be written outside the folder portedlib. ") +
         ToCp866("Ошибка! Файл ") + entry + ToCp866(" был бы записан вне каталога portedlib. ");
}

// Written once all listed sources are found, before the rewriting.
inline std::string StartPair() {
  return Line(" All is well , all files seem to exist . Modifying them ... ") +
         Line(ToCp866(" Всё хорошо, кажется, все файлы существуют. Модифицирую их ... "));
}

}  // namespace vandrel::e2e
