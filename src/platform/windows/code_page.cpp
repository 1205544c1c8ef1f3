#include "platform/code_page.h"

namespace vandrel {

// The Russian console shows code page 866 and Notepad takes code page 1251,
// so the texts keep the code pages here.
bool TextIsUtf8() { return false; }

}  // namespace vandrel
