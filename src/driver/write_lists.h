// `vandrel --write-lists`: the two lists made for the library in the
// current folder (lists/make_lists.h), with the reason for every choice on
// standard output. The compiler is asked for the folders of its units
// first. Both lists are written in full before either replaces the old one.
#pragma once

#include "platform/console.h"

namespace vandrel {

constexpr int kListsWritten = 0;
constexpr int kListsNotWritten = 1;  // lists there already, or no kol.pas

// Asks the compiler for its unit folders and writes the lists in the current folder unless they exist and `overwrite`
// is false; its exit status.
int WriteLists(ConsoleOut& out, ErrorOut& err, bool overwrite);

}  // namespace vandrel
