// The languages every caption and message exists in.
#pragma once

namespace nw {

enum class Language { kEnglish, kSimplifiedChinese };

}  // namespace nw
