#include "finish/notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "base/failure.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "product/messages.h"
#include "product/usage_system.h"
#include "support/code_pages.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

// The header of a compiled unit: "PPU207", the compiler 3.2.2, then the
// processor and system numbers, little-endian, and flags saying so.
std::string UnitHeaderBytes(unsigned cpu, unsigned system) {
  std::string bytes = "PPU207";
  for (unsigned word : {(3u << 14) | (2u << 7) | 2u, cpu, system}) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  bytes += std::string("\x80\x10\x00\x00", 4);
  return bytes + std::string(40, '\0');
}

class NotesTest : public vandrel::testing::TempFolderTest {
 protected:
  // The seven lines the notes must hold for `library`, in `encoding`, with
  // the folder's bytes `folder` as they stand in the file.
  static std::string Expected(const NotesLibrary& library, NotesEncoding encoding, const std::string& folder) {
    // The catalogue's texts, in code page 1251 by the tests' own table.
    auto text = [encoding](NotesTextId id) {
      const std::string utf8(NotesTextOf(id).utf8);
      return encoding == NotesEncoding::kCp1251 ? testing::ToCp1251(utf8) : utf8;
    };
    std::string lines[7];
    if (CompilerBuildsForWindows()) {
      lines[0] = text(NotesTextId::kCompiledIn) + folder;
      lines[2] = text(NotesTextId::kCopyIt);
      lines[3] = text(NotesTextId::kEditFpcCfg);
      lines[4] = text(NotesTextId::kNoBlankAfterFu);
    } else {
      const std::string target = library.target == "i386-win32" ? "-Twin32 -Pi386" : "-Twin64";
      const std::string other = library.target.empty() ? "   (Win32: -Twin32 -Pi386)" : "";
      if (library.installed) {
        lines[0] = text(NotesTextId::kInstalledIn) + folder;
        lines[2] = text(NotesTextId::kFindsUnitsItself);
        lines[3] = text(NotesTextId::kProgramCommand);
        lines[4] = "  fpc " + target + " -Mdelphi prog.dpr" + other;
      } else {
        lines[0] = text(NotesTextId::kCompiledIn) + folder;
        lines[2] = text(NotesTextId::kRunInstall);
        lines[3] = text(NotesTextId::kOrNameTheFolder);
        lines[4] = "  fpc " + target + " -Mdelphi -Fu" + folder + " prog.dpr" + other;
      }
    }
    lines[1] = lines[5] = " ";
    lines[6] = text(NotesTextId::kReady);
    std::string bytes = encoding == NotesEncoding::kUtf8WithByteOrderMark ? "\uFEFF" : "";
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  }
};

TEST_F(NotesTest, SevenLinesForEachKindOfLibrary) {
  const std::string ported = JoinPath(CurrentDirText(), "portedlib");
  static const struct {
    bool installed;
    const char* target;
  } cases[] = {{false, ""}, {false, "i386-win32"}, {true, "x86_64-win64"}, {true, "i386-win32"}};
  for (const auto& c : cases) {
    const NotesLibrary library{c.installed ? "/somewhere/units/x86_64-win64/kol" : ported, c.installed, c.target};
    WriteNotesFile(library);
    const NotesFolderText place = NotesFolder(library.folder);
    EXPECT_EQ(ReadFile("vandrelinfo.txt"), Expected(library, place.encoding, place.folder))
        << c.installed << " " << c.target;
  }
}

TEST_F(NotesTest, TheFirstBytesTellTheEncoding) {
  // By hand, so that a wrong encoding cannot pass unseen: "Б" is 0xC1 in
  // 1251, 0xD0 0x91 in UTF-8, after the mark 0xEF 0xBB 0xBF when there is one.
  WriteNotesFile({"/plain/ascii", false, ""});
  const std::string bytes = ReadFile("vandrelinfo.txt");
  switch (SystemNotesEncoding()) {
    case NotesEncoding::kCp1251: EXPECT_EQ(bytes.substr(0, 2), "\xC1\xE8"); break;
    case NotesEncoding::kUtf8: EXPECT_EQ(bytes.substr(0, 4), "\xD0\x91\xD0\xB8"); break;
    case NotesEncoding::kUtf8WithByteOrderMark: EXPECT_EQ(bytes.substr(0, 7), "\xEF\xBB\xBF\xD0\x91\xD0\xB8"); break;
  }
}

TEST_F(NotesTest, AFolderNameBeyondAsciiReadsRightInTheWholeFile) {
  // Cyrillic, Greek and CJK: each is written so that the file has one
  // encoding throughout, and none of its characters is lost.
  for (const std::string name : {"Библиотека", "Βιβλιοθήκη", "図書館"}) {
    const std::string folder = "/home/" + name + "/portedlib";
    WriteNotesFile({folder, false, "x86_64-win64"});
    const std::string bytes = ReadFile("vandrelinfo.txt");
    const NotesFolderText place = NotesFolder(folder);
    EXPECT_EQ(bytes, Expected({folder, false, "x86_64-win64"}, place.encoding, place.folder)) << name;
    EXPECT_EQ(bytes.find('?'), std::string::npos) << name;
    if (place.encoding == NotesEncoding::kCp1251) {
      // Only a name that code page 1251 holds whole stays in it.
      EXPECT_EQ(name, "Библиотека");
      EXPECT_NE(bytes.find(testing::ToCp1251(name)), std::string::npos);
    } else {
      EXPECT_NE(bytes.find(name), std::string::npos) << name;
    }
  }
}

TEST_F(NotesTest, ThePortedLibraryTakesItsTargetFromTheMainUnit) {
  static const struct {
    std::string header;
    const char* target;
  } cases[] = {
      {UnitHeaderBytes(8, 37), "x86_64-win64"},
      {UnitHeaderBytes(1, 5), "i386-win32"},
      {UnitHeaderBytes(8, 26), ""},  // x86_64-linux: no KOL target
      {"not a unit", ""},
  };
  std::filesystem::create_directory(folder() / "portedlib");
  for (const auto& c : cases) {
    WriteFile("portedlib/kol.ppu", c.header);
    const NotesLibrary library = PortedLibrary();
    EXPECT_EQ(library.target, c.target);
    EXPECT_FALSE(library.installed);
    EXPECT_EQ(library.folder, JoinPath(CurrentDirText(), "portedlib"));
  }
}

TEST_F(NotesTest, AnEarlierFileIsReplacedNotAppendedTo) {
  WriteFile("vandrelinfo.txt", std::string(4000, 'x') + "\r\nold notes\r\n");
  const NotesLibrary library{"/lib/portedlib", false, ""};
  WriteNotesFile(library);
  const NotesFolderText place = NotesFolder(library.folder);
  EXPECT_EQ(ReadFile("vandrelinfo.txt"), Expected(library, place.encoding, place.folder));
}

TEST_F(NotesTest, AFolderInThePlaceOfTheFileIsAnIOFailure) {
  std::filesystem::create_directory(folder() / "vandrelinfo.txt");
  try {
    WriteNotesFile({"/lib/portedlib", false, ""});
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EInOutError");
  }
}

}  // namespace
}  // namespace vandrel
