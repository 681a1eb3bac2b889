// Test tables name the language by a flag: Chinese or not.
#pragma once

#include "text/language.h"

namespace nw::test {

inline Language LanguageOf(bool chinese) {
  return chinese ? Language::kSimplifiedChinese : Language::kEnglish;
}

}  // namespace nw::test
