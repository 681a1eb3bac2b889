/*
 * Prompt for a port box without an unsigned number, chosen by UseChinese at each call.
 */
#include "program_texts.h"

#include "protocol/text_catalogue.h"

namespace nw {

QString UnsignedIntegerPrompt() {
  return QString::fromUtf8(UseChinese.load() ? "请输入一个无符号整数。"
                                             : "Please enter an unsigned integer.");
}

}  // namespace nw
