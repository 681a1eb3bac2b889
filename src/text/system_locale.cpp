/*
 * Picks the interface language and the module code page from the system. On Windows it uses the
 * system language ID and the ANSI code page; elsewhere it uses the locale environment variables,
 * where only a zh_CN locale gives Simplified Chinese. The code page falls back to GBK for Chinese
 * and to Windows-1252 otherwise.
 */
#include "system_locale.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace nw {
namespace {

// The first non-empty of the three variables decides, as the C library does.
const char* EffectiveLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    // Null and empty values are both skipped; when all three are unset the result is "", which
    // gives English.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

Language LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
  const std::string_view locale = EffectiveLocale(lcAll, lcMessages, lang);
  // language[_territory][.codeset][@modifier]
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  return name == "zh_CN" ? Language::kSimplifiedChinese : Language::kEnglish;
}

Language SystemLanguage() {
#ifdef _WIN32
  return GetSystemDefaultLangID() == 0x0804 ? Language::kSimplifiedChinese : Language::kEnglish;
#else
  return LocaleLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
#endif
}

CodePage LanguageCodePage(Language language) {
  return language == Language::kSimplifiedChinese ? CodePage::kGbk : CodePage::kWindows1252;
}

CodePage AnsiOrLanguageCodePage(unsigned ansiCodePage, Language language) {
  // A Windows code page number that CodePageFromNumber does not know falls back to the language's
  // code page.
  return CodePageFromNumber(ansiCodePage).value_or(LanguageCodePage(language));
}

CodePage SystemCodePage(Language language) {
#ifdef _WIN32
  return AnsiOrLanguageCodePage(GetACP(), language);
#else
  return LanguageCodePage(language);
#endif
}

}  // namespace nw
