// What the system says about its user: the language of the texts and the code page of module
// names. Read once at start by each program and passed on from there.
#pragma once

#include "protocol/codepage.h"
#include "text/language.h"

namespace nw {

// Windows: the system's default language identifier is 0x0804. Elsewhere: the locale is zh with
// territory CN. Everything else is English.
Language SystemLanguage();
// zh_CN from the first non-empty of LC_ALL, LC_MESSAGES and LANG, as the C library reads them.
Language LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang);

// The code page a PC in that language uses when the system names none: GBK for Simplified
// Chinese, Windows-1252 otherwise.
CodePage LanguageCodePage(Language language);
// The module code page of this system: on Windows its ANSI code page when that is one of the
// module code pages; otherwise, and elsewhere, the language's.
CodePage SystemCodePage(Language language);
// The rule above for a given ANSI code page number.
CodePage AnsiOrLanguageCodePage(unsigned ansiCodePage, Language language);

}  // namespace nw
