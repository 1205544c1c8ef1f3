// Texts of the catalogue's kind (product/messages.h), compiled one case at a
// time by the test "text_build.*" (tests/CMakeLists.txt): a good one, which
// shows that these lines compile at all, and ones that must stop the build.
#include "product/messages.h"

namespace vandrel {

#if defined(VANDREL_CASE_good_texts)
// What code page 1251 holds beyond the letters (dashes, quotes) is good in
// the notes.
constexpr Message kCase{MessageId::kOutsideOutput, English<"The file {NAME} is not in {kOutputFolder}. ">(),
                        Console<"Файл {NAME} не найден в {kOutputFolder}. ">()};
constexpr NotesRussian kNotes = Notes<"Библиотека — «KOL»">();
static_assert(kCase.english == "The file {NAME} is not in portedlib. ");
static_assert(kCase.russian.utf8 == "Файл {NAME} не найден в portedlib. ");
#elif defined(VANDREL_CASE_em_dash_on_the_console)
constexpr ConsoleRussian kCase = Console<"Ошибка — файл">();
#elif defined(VANDREL_CASE_accent_on_the_console)
constexpr ConsoleRussian kCase = Console<"Ошибка: café">();
#elif defined(VANDREL_CASE_box_drawing_in_the_notes)
constexpr NotesRussian kCase = Notes<"Библиотека ╬">();
#elif defined(VANDREL_CASE_cut_short_utf8)
constexpr ConsoleRussian kCase = Console<"Ошибка \xD0">();
#elif defined(VANDREL_CASE_holes_differ)
constexpr Message kCase{MessageId::kOutsideOutput, English<"The file {NAME} is missing. ">(),
                        Console<"Файл {N} не найден. ">()};
#elif defined(VANDREL_CASE_unknown_fixed_name)
constexpr ConsoleRussian kCase = Console<"Файл {kOutputFolders} не найден. ">();
#elif defined(VANDREL_CASE_english_beyond_ascii)
constexpr Message kCase{MessageId::kStart, English<"All is well — modifying them">(), kEnglishOnly};
#else
#error no case named
#endif

}  // namespace vandrel
